/*
 * Parses the table-style keys of a controller definition into a shared ControllerTables. Each
 * Read…Line function gets one definition line and a cursor just past its key. It parses the rest
 * of the line and writes into the tables. A value that breaks a length or count limit is not
 * stored; a message is pushed onto refused instead. Repeated lines add to or overwrite earlier
 * results until FreeReplaceTable or FreeControllerTables resets their part. DeleteWaitFiles then
 * removes the files named by the wait entries that ReadWaitLine collected.
 */
#include "definitions/controller_tables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "definitions/definition_file.h"
#include "foundation/text_fields.h"
#include "platform/file_open.h"

namespace vestan {

namespace {

// The line without its closing newline.
size_t ContentEnd(std::string_view line) {
  // Only one trailing '\n' is dropped. A '\r' before it stays part of the content.
  return !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
}

// One token: blanks, tabs and "=" skipped, then up to the next blank, tab or
// the end of the line's content.
std::string_view Token(std::string_view line, size_t cursor) {
  // A cursor past the content is clamped, so the token is empty. Example: "ON CODE = M03\n" with
  // cursor 7 skips " = " and returns "M03".
  const size_t end = ContentEnd(line);
  size_t start = std::min(cursor, end);
  while (start < end && (line[start] == ' ' || line[start] == '\t' || line[start] == '=')) ++start;
  size_t stop = start;
  while (stop < end && line[stop] != ' ' && line[stop] != '\t') ++stop;
  return line.substr(start, stop - start);
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// Stores a code token, or refuses it whole when it does not fit.
bool StoreCode(std::string_view token, std::string& code, std::string_view what,
               std::vector<std::string>& refused) {
  // A refused token leaves the earlier code unchanged, and the false result lets callers tell. An
  // empty token is stored and clears the code.
  if (token.size() > kMaxCodeLength) {
    refused.push_back(std::string(what) + " " + Quoted(token) + " is longer than " +
                      std::to_string(kMaxCodeLength) + " characters; it is ignored");
    return false;
  }
  code = std::string(token);
  return true;
}

}  // namespace

void FreeReplaceTable(ControllerTables& tables) { tables.Replace = {}; }

void FreeControllerTables(ControllerTables& tables) {
  // Emptying each vector makes ReadRunTypeLine allocate it afresh.
  for (std::vector<uint8_t>& table : tables.MemoryRunTables) table = {};
  tables.MemoryRunCounters = {};
}

void ReadReplaceLine(std::string_view line, size_t cursor, ControllerTables& tables,
                     std::vector<std::string>& refused) {
  const std::string_view rest = line.substr(std::min(cursor, line.size()));
  // The first quote of either kind fixes the quote character, and all four quotes must be that
  // character. Example: = "G91" "G90" gives the search text G91 and the replacement G90.
  const size_t open = rest.find_first_of("\"'");
  if (open == std::string_view::npos) return;
  const char quote = rest[open];
  const size_t searchEnd = rest.find(quote, open + 1);
  if (searchEnd == std::string_view::npos) return;
  const size_t replaceOpen = rest.find(quote, searchEnd + 1);
  if (replaceOpen == std::string_view::npos) return;
  const size_t replaceEnd = rest.find(quote, replaceOpen + 1);
  // A missing quote or an empty search text drops the line without a note. An empty replacement is
  // accepted.
  if (replaceEnd == std::string_view::npos || searchEnd == open + 1) return;
  if (tables.Replace.size() >= kMaxReplaceEntries) {
    refused.push_back("the REPLACE table holds " + std::to_string(kMaxReplaceEntries) +
                      " entries; further REPLACE lines are ignored");
    return;
  }
  tables.Replace.push_back(
      {std::string(rest.substr(open + 1, searchEnd - open - 1)),
       std::string(rest.substr(replaceOpen + 1, replaceEnd - replaceOpen - 1))});
}

void ReadCheckCharLine(std::string_view line, size_t cursor, ControllerTables& tables) {
  // Takes the text between the first two double quotes after the cursor. A later CHECK line
  // overwrites it, possibly with an empty string.
  const size_t open = line.find('"', std::min(cursor, line.size()));
  if (open == std::string_view::npos) return;
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return;
  tables.CheckChar = std::string(line.substr(open + 1, close - open - 1));
}

void ReadRadiusOffsetCheckLine(std::string_view line, size_t cursor, ControllerTables& tables) {
  const size_t end = ContentEnd(line);
  int32_t skipped = static_cast<int32_t>(std::min(cursor, end));
  SkipBlanksAndEquals(skipped, line);
  size_t pos = static_cast<size_t>(skipped);
  while (pos < end) {
    size_t found = end;
    // Finds the first position where any of the four keywords matches, sets its flag and stops
    // there. The next search starts after the following '+'. Example: "= LIST+STOP" sets the list,
    // then stop. Of LIST and OPEN, the later one wins.
    for (size_t i = pos; i < end && found == end; ++i) {
      if (MatchesKeyAt(line, i, "STOP")) {
        tables.RadiusCheckStop = 1;
      } else if (MatchesKeyAt(line, i, "LIST")) {
        tables.RadiusCheckList = kRadiusList;
      } else if (MatchesKeyAt(line, i, "OPEN")) {
        tables.RadiusCheckList = kRadiusOpen;
      } else if (MatchesKeyAt(line, i, "PENKI")) {
        tables.RadiusCheckPenki = 1;
      } else {
        continue;
      }
      found = i;
    }
    // The list ends at a keyword with no '+' after it, or when no keyword is found.
    if (found == end) break;
    const size_t plus = line.find('+', found);
    if (plus == std::string_view::npos || plus >= end) break;
    pos = plus + 1;
  }
  // Flags are never cleared here, so RadiusCheckOn also reflects earlier lines.
  if (tables.RadiusCheckStop != 0 || tables.RadiusCheckList != kRadiusListNone ||
      tables.RadiusCheckPenki != 0)
    tables.RadiusCheckOn = 1;
}

void ReadOptionalSkipLine(std::string_view line, size_t cursor, ControllerTables& tables,
                          std::vector<std::string>& refused) {
  const auto apply = [&](float value) {
    // Truncates the value and raises it to at least 1. So 2.7 marks level 2, and 0 or a negative
    // value marks level 1. Slot 0 is never set.
    const int32_t level = std::max(TruncateToInt32(value), 1);
    if (level > kMaxSkipLevel) {
      refused.push_back("optional skip level " + std::to_string(level) + " is above " +
                        std::to_string(kMaxSkipLevel) + "; it is ignored");
      return;
    }
    tables.SkipLevels[static_cast<size_t>(level)] = 1;
  };
  int32_t c = static_cast<int32_t>(std::min(cursor, line.size()));
  // The first value is read at the cursor, then one after each comma. Example: "1,3" marks levels
  // 1 and 3.
  apply(ParseFloat(c, line));
  for (;;) {
    const size_t comma = line.find(',', static_cast<size_t>(c));
    if (comma == std::string_view::npos) break;
    c = static_cast<int32_t>(comma + 1);
    apply(ParseFloat(c, line));
  }
  // Recomputed over all levels, so levels from earlier lines count too.
  tables.AnySkipLevel = 0;
  for (int32_t level = 1; level <= kMaxSkipLevel; ++level)
    if (tables.SkipLevels[static_cast<size_t>(level)] != 0) tables.AnySkipLevel = 1;
}

void ReadStopCharacterLine(std::string_view line, size_t cursor, ControllerTables& tables,
                           std::vector<std::string>& refused) {
  // Nothing is read unless an '=' follows the cursor.
  const size_t equals = line.find('=', std::min(cursor, line.size()));
  if (equals == std::string_view::npos) return;
  const size_t end = ContentEnd(line);
  size_t pos = equals + 1;
  while (pos < end) {
    // Tokens are split at blanks, tabs and commas. Adjacent separators give empty tokens, which
    // are skipped. Every token that is too long or over the limit gets its own note.
    const size_t stop = std::min(line.find_first_of(" \t,", pos), end);
    const std::string_view token = line.substr(pos, stop - pos);
    pos = stop + 1;
    if (token.empty()) continue;
    if (token.size() > kMaxStopStringLength) {
      refused.push_back("stop string " + Quoted(token) + " is longer than " +
                        std::to_string(kMaxStopStringLength) + " characters; it is ignored");
    } else if (tables.StopStrings.size() >= kMaxStopStrings) {
      refused.push_back("the stop strings hold " + std::to_string(kMaxStopStrings) +
                        " entries; further ones are ignored");
    } else {
      tables.StopStrings.emplace_back(token);
    }
  }
}

void ReadLatheLine(std::string_view line, size_t cursor, ControllerTables& tables,
                   std::vector<std::string>& refused) {
  if (cursor >= line.size()) return;
  size_t set = 0;
  // The character at the cursor picks the code set. A blank means set 0, with the key one
  // character on. '1' or '2' means set 0 or set 1, skipping the digit and the character after it.
  // Any other character ignores the line.
  switch (line[cursor]) {
    case ' ':
      cursor += 1;
      break;
    case '1':
      cursor += 2;
      break;
    case '2':
      set = 1;
      cursor += 2;
      break;
    default:
      return;
  }
  LatheCodes& codes = tables.Lathe[set];
  // The offsets 7 and 8 are the lengths of "ON CODE" and "OFF CODE", so the token starts right
  // after the key.
  if (MatchesKeyAt(line, cursor, "ON CODE"))
    StoreCode(Token(line, cursor + 7), codes.On, "lathe ON code", refused);
  else if (MatchesKeyAt(line, cursor, "OFF CODE"))
    StoreCode(Token(line, cursor + 8), codes.Off, "lathe OFF code", refused);
}

void ReadCutLine(std::string_view line, size_t cursor, ControllerTables& tables,
                 std::vector<std::string>& refused) {
  if (MatchesKeyAt(line, cursor, "ON CODE")) {
    // An ON code stored while no OFF code exists makes cutting start disabled. A later OFF line
    // does not undo this.
    if (StoreCode(Token(line, cursor + 7), tables.CutOnCode, "cut ON code", refused) &&
        !tables.CutOnCode.empty() && tables.CutOffCode.empty())
      tables.CuttingEnabledAtStart = 0;
  } else if (MatchesKeyAt(line, cursor, "OFF CODE")) {
    StoreCode(Token(line, cursor + 8), tables.CutOffCode, "cut OFF code", refused);
  }
}

void ReadWaitLine(std::string_view line, size_t cursor, ControllerTables& tables,
                  std::vector<std::string>& refused) {
  const size_t end = ContentEnd(line);
  size_t pos = std::min(cursor, end);
  // A name belongs to the entry before it; none when that entry was refused.
  bool latestKept = false;
  // Each comma-separated item is either a code or a file name. It is a code when a digit, '-' or
  // '.' comes before any letter or '('. Example: "5, /tmp/w5, 6" gives entry 5 named /tmp/w5 and
  // entry 6 keeping the name "waitfile". Items with neither are skipped.
  for (;;) {
    const size_t comma = line.find(',', pos);
    const bool last = comma == std::string_view::npos || comma >= end;
    const size_t itemEnd = last ? end : comma;
    size_t number = itemEnd;
    size_t letter = itemEnd;
    for (size_t i = pos; i < itemEnd; ++i) {
      const char c = line[i];
      if (number == itemEnd && (IsAsciiDigit(c) || c == '-' || c == '.')) number = i;
      if (letter == itemEnd && (IsAsciiLetter(c) || c == '(')) letter = i;
    }
    if (number < letter) {
      // Reset with every code, so a name after a refused code is dropped rather than renaming the
      // entry before it.
      latestKept = tables.Waits.size() < kMaxWaitEntries;
      if (latestKept)
        tables.Waits.push_back({ConvertInteger(line.substr(number, itemEnd - number)), "waitfile"});
      else
        refused.push_back("the wait table holds " + std::to_string(kMaxWaitEntries) +
                          " entries; further codes are ignored");
    } else if (letter < itemEnd && latestKept) {
      // The name as written: a separator before its first letter ("/tmp",
      // "\\server") belongs to it.
      size_t start = pos;
      // Only blanks, tabs and '=' are skipped. Other leading characters stay in the name.
      while (start < letter && (line[start] == ' ' || line[start] == '\t' || line[start] == '='))
        ++start;
      std::string_view name = line.substr(start, itemEnd - start);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      // A name that is too long leaves the entry's current name in place.
      if (name.size() > kMaxWaitFileName)
        refused.push_back("wait file name " + Quoted(name) + " is longer than " +
                          std::to_string(kMaxWaitFileName) + " characters; it is ignored");
      else
        tables.Waits.back().FileName = std::string(name);
    }
    if (last) break;
    pos = comma + 1;
  }
}

void ReadRotaryLockLine(std::string_view line, size_t cursor, RotaryLockCode code,
                        ControllerTables& tables, std::vector<std::string>& refused) {
  // The lock code slot follows code. A refused token keeps its earlier value.
  StoreCode(Token(line, cursor), tables.RotaryLockCodes[code], "rotary lock code", refused);
}

void ReadRunTypeLine(std::string_view line, size_t cursor, ControllerTables& tables) {
  int32_t c = static_cast<int32_t>(std::min(cursor, line.size()));
  SkipBlanksAndEquals(c, line);
  // Only MEMORY has an effect. Other values neither clear MemoryRun nor touch the tables.
  if (!MatchesKeyAt(line, static_cast<size_t>(c), "MEMORY")) return;
  tables.MemoryRun = 1;
  // Fills every table but the last with zero bytes, and only when that table is empty. So a
  // repeated line keeps the contents.
  for (size_t t = 0; t + 1 < kMemoryRunTableCount; ++t)
    if (tables.MemoryRunTables[t].empty())
      tables.MemoryRunTables[t].assign(kMemoryRunTableBytes, 0);
}

int32_t DeleteWaitFiles(const ControllerTables& tables) {
  int32_t deleted = 0;
  for (const WaitEntry& wait : tables.Waits) {
    // An entry whose file cannot be opened for reading is skipped. A failed remove reports through
    // ec and is not counted. A duplicate name is counted once, because its file is gone by the
    // second try.
    const std::filesystem::path path = ResolveDefinitionPath(wait.FileName);
    if (!CanOpenForReading(path.string())) continue;
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) ++deleted;
  }
  return deleted;
}

}  // namespace vestan
