/*
 * Reads, writes and applies the program's colours in two text forms: the settings file's Define
 * section, where each key's default is the "(r,g,b)" text FormatColour writes, and a colour file
 * read line by line. ColorSettings holds a live set and a saved set: ReadColorSettings copies the
 * live set into the saved one and then overwrites it from the file, and ApplyColorSettings copies
 * each saved entry that differs back into the live set, asks the display list table to rebuild the
 * lists that show it and reports in ColorChanges what changed. A colour keeps red in its lowest
 * byte, green in the next and blue in the third.
 */
#include "definitions/color_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "definitions/display_list_table.h"
#include "definitions/settings.h"
#include "foundation/text_fields.h"
#include "platform/file_open.h"
#include "platform/profile_file.h"

namespace vestan {

namespace {

constexpr std::string_view kDefine = "Define";

enum class Syntax { kSettings, kColourFile };

// A colour of the saved set that is not a pen.
struct NamedColour {
  // Key text as it stands in the file.
  std::string_view Key;
  // Member pointer, so one loop can read, format or compare every named colour of a ColorSet.
  Colour ColorSet::*Member;
};

// In the settings file's reading order (after the work and pen colours).
constexpr NamedColour kNamedColours[] = {
    {"PENKI COLOR", &ColorSet::Penki},
    {"BASE COLOR", &ColorSet::Base},
    {"TOP-PATH COLOR", &ColorSet::TopPath},
    {"TOP-PATH2 COLOR", &ColorSet::TopPath2},
    {"CONSTRUCTION COLOR", &ColorSet::Construction},
    {"TOOL-TOP COLOR", &ColorSet::ToolTop},
    {"TOOL-SIDE COLOR", &ColorSet::ToolSide},
    {"ARBOR COLOR", &ColorSet::Arbor},
    {"HEAD(*) COLOR", &ColorSet::HeadStar},
    {"HEAD(**) COLOR", &ColorSet::HeadStarStar},
    {"HEAD COLOR", &ColorSet::Head},
    {"HEAD1 COLOR", &ColorSet::Head1},
    {"HEAD2 COLOR", &ColorSet::Head2},
    {"TABLE(*) COLOR", &ColorSet::TableStar},
    {"TABLE COLOR", &ColorSet::Table},
    {"TABLE1 COLOR", &ColorSet::Table1},
    {"TABLE2 COLOR", &ColorSet::Table2},
    {"VICE COLOR", &ColorSet::Vice},
    {"BASIC COLOR", &ColorSet::Basic},
};

// The order in which a colour file's lines are tested, after WORK COLOR and
// before PEN15 COLOR .. PEN1 COLOR.
constexpr NamedColour kFileOrder[] = {
    {"PENKI COLOR", &ColorSet::Penki},
    {"TOOL-TOP COLOR", &ColorSet::ToolTop},
    {"TOOL-SIDE COLOR", &ColorSet::ToolSide},
    {"ARBOR COLOR", &ColorSet::Arbor},
    {"HEAD COLOR", &ColorSet::Head},
    {"HEAD1 COLOR", &ColorSet::Head1},
    {"HEAD2 COLOR", &ColorSet::Head2},
    {"TABLE COLOR", &ColorSet::Table},
    {"TABLE1 COLOR", &ColorSet::Table1},
    {"TABLE2 COLOR", &ColorSet::Table2},
    {"VICE COLOR", &ColorSet::Vice},
    {"BASIC COLOR", &ColorSet::Basic},
    {"TOP-PATH COLOR", &ColorSet::TopPath},
    {"CUT-PATH COLOR", &ColorSet::TopPath2},
    {"CONSTRUCTION COLOR", &ColorSet::Construction},
    {"BACKGROUND COLOR", &ColorSet::Background},
};

// Pen 0 is the work colour: 0 gives "WORK COLOR", 3 gives "PEN3 COLOR".
std::string PenKey(int32_t pen) {
  return pen == 0 ? std::string("WORK COLOR") : "PEN" + std::to_string(pen) + " COLOR";
}

// One component from a parsed number: truncated, at most 255; a negative
// one is 0 (settings) or leaves the component (colour files).
void SetComponent(double value, Syntax syntax, Colour& colour, int shift) {
  // Truncation toward zero: 127.9 gives 127, 300 gives 255, and -0.5 gives -0, which is not below
  // 0 and so sets 0 in both syntaxes; -1 gives 0 in settings and leaves the colour file's
  // component as it was.
  const double whole = std::trunc(value);
  uint32_t component = 0;
  if (whole < 0) {
    if (syntax == Syntax::kColourFile) return;
    component = 0;
  } else {
    component = whole > 255 ? 255 : static_cast<uint32_t>(whole);
  }
  // Clears only this component's byte before or-ing in the new value, so the other two components
  // and any bits above them stay.
  colour = (colour & ~(Colour{0xFF} << shift)) | (component << shift);
}

void ParseColour(std::string_view text, Syntax syntax, Colour& colour, int32_t* flag1,
                 int32_t* flag2) {
  // Both flags start at 1, so BLACK, WHITE or a text without digits after ")" leaves both set.
  if (flag1 != nullptr) *flag1 = 1;
  if (flag2 != nullptr) *flag2 = 1;
  if (EqualsIgnoringAsciiCase(text, "BLACK")) {
    colour = MakeColour(0, 0, 0);
    return;
  }
  if (EqualsIgnoringAsciiCase(text, "WHITE")) {
    colour = MakeColour(255, 255, 255);
    return;
  }
  // The three numbers are read in turn from one cursor, red first, then green and blue each after
  // a comma.
  int32_t cursor = 0;
  const double red = ParseNumber(cursor, text);
  const double green = ParseNumberAfterComma(cursor, text);
  const double blue = ParseNumberAfterComma(cursor, text);
  SetComponent(red, syntax, colour, 0);
  SetComponent(green, syntax, colour, 8);
  SetComponent(blue, syntax, colour, 16);
  // Flags are parsed only in the flagged forms, which pass both pointers.
  if (flag1 == nullptr || flag2 == nullptr) return;
  // Searches from where the blue number ended: "(0,0,255)01" gives flag1 0 and flag2 1,
  // "(0,0,255)10" gives flag1 1 and flag2 0; any character other than '0' or '1' right after ")"
  // leaves both flags 1, whatever follows it.
  const size_t close = text.find(')', static_cast<size_t>(cursor));
  if (close == std::string_view::npos || close + 1 >= text.size()) return;
  const char first = text[close + 1];
  if (first == '0') {
    *flag1 = 0;
  } else if (first != '1') {
    return;
  }
  if (close + 2 < text.size() && text[close + 2] == '0') *flag2 = 0;
}

// A colour file line's value: after the key and one separator character, to
// the line end, without trailing blanks.
std::string_view LineValue(std::string_view line, std::string_view key) {
  // Skips the key and one separator: with key "VICE COLOR", the line "VICE COLOR=(1,2,3)\r\n"
  // yields "(1,2,3)"; a line no longer than the key plus one yields an empty value.
  std::string_view value = line.substr(std::min(line.size(), key.size() + 1));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  return value;
}

}  // namespace

std::string FormatColour(Colour colour) {
  // The longest text, "(255,255,255)", needs 13 characters and the terminator.
  char text[48];
  std::snprintf(text, sizeof(text), "(%u,%u,%u)", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  return text;
}

void ParseSettingsColour(std::string_view text, Colour& colour) {
  ParseColour(text, Syntax::kSettings, colour, nullptr, nullptr);
}

void ParseSettingsFlaggedColour(std::string_view text, Colour& colour, int32_t& flag1,
                                int32_t& flag2) {
  ParseColour(text, Syntax::kSettings, colour, &flag1, &flag2);
}

void ParseColorValue(std::string_view text, Colour& colour) {
  ParseColour(text, Syntax::kColourFile, colour, nullptr, nullptr);
}

void ParseFlaggedColorValue(std::string_view text, Colour& colour, int32_t& flag1, int32_t& flag2) {
  ParseColour(text, Syntax::kColourFile, colour, &flag1, &flag2);
}

void ReadDefineColor(const ProfileFile& profile, std::string_view key, std::string_view defaultText,
                     Colour& colour) {
  ParseSettingsColour(profile.GetString(kDefine, key, defaultText), colour);
}

void ReadDefineFlaggedColor(const ProfileFile& profile, std::string_view key,
                            std::string_view defaultText, Colour& colour, int32_t& flag1,
                            int32_t& flag2) {
  ParseSettingsFlaggedColour(profile.GetString(kDefine, key, defaultText), colour, flag1, flag2);
}

void ReadDefineColors(const ProfileFile& profile, ColorSettings& colors) {
  // Default-constructed sets supply each key's default, formatted by FormatColour as the text
  // GetString is handed.
  const ColorSet defaults;
  const ColorSettings defaultSettings;
  ColorSet& live = colors.Live;
  // Read order: work colour and pens with their two flags, the named colours, the three value
  // colours and last the background, whose key here is "BACKGROUND" rather than the colour file's
  // "BACKGROUND COLOR".
  for (int32_t pen = 0; pen < kPenColourCount; ++pen)
    ReadDefineFlaggedColor(profile, PenKey(pen), FormatColour(defaults.Pens[pen]), live.Pens[pen],
                           live.PenShown[pen], live.PenPathFlag[pen]);
  for (const NamedColour& named : kNamedColours)
    ReadDefineColor(profile, named.Key, FormatColour(defaults.*named.Member), live.*named.Member);
  ReadDefineColor(profile, "DIAMETER VALUE COLOR", FormatColour(defaultSettings.DiameterValue),
                  colors.DiameterValue);
  ReadDefineColor(profile, "LENGTH VALUE COLOR", FormatColour(defaultSettings.LengthValue),
                  colors.LengthValue);
  ReadDefineColor(profile, "MAGAZINE NUMBER COLOR", FormatColour(defaultSettings.MagazineNumber),
                  colors.MagazineNumber);
  ReadDefineColor(profile, "BACKGROUND", FormatColour(defaults.Background), live.Background);
}

int32_t ReadColorSettings(std::string_view path, ColorSettings& colors) {
  // A file that cannot be read returns 0 and leaves both sets alone; the copy into the saved set
  // comes only after a successful read, so entries the file lacks keep their live values.
  const auto content = ReadFileBytes(path);
  if (!content) return 0;
  SaveColorSet(colors);
  ColorSet& saved = colors.Saved;
  for (const std::string& line : SplitLines(*content)) {
    // WORK COLOR is tested first and alone: it is flagged and fills pen slot 0.
    if (MatchesKey(line, "WORK COLOR")) {
      ParseFlaggedColorValue(LineValue(line, "WORK COLOR"), saved.Pens[0], saved.PenShown[0],
                             saved.PenPathFlag[0]);
      continue;
    }
    bool taken = false;
    // The first key of kFileOrder that matches takes the line; "CUT-PATH COLOR" fills TopPath2.
    for (const NamedColour& named : kFileOrder) {
      if (!MatchesKey(line, named.Key)) continue;
      ParseColorValue(LineValue(line, named.Key), saved.*named.Member);
      taken = true;
      break;
    }
    // Pens are tried from the highest number down to 1, stopping once one takes the line; a line
    // that matches no key is ignored.
    for (int32_t pen = kPenColourCount - 1; pen >= 1 && !taken; --pen) {
      const std::string key = PenKey(pen);
      if (!MatchesKey(line, key)) continue;
      ParseFlaggedColorValue(LineValue(line, key), saved.Pens[pen], saved.PenShown[pen],
                             saved.PenPathFlag[pen]);
      taken = true;
    }
  }
  // 1 for any readable file, even one in which no line matched.
  return 1;
}

void SaveColorSet(ColorSettings& colors) { colors.Saved = colors.Live; }

void LoadColorSet(ColorSettings& colors) { colors.Live = colors.Saved; }

ColorChanges ApplyColorSettings(ColorSettings& colors, const Settings& settings,
                                DisplayListTable& lists) {
  ColorChanges changes;
  ColorSet& live = colors.Live;
  const ColorSet& saved = colors.Saved;
  // The path display flags are read atomically, once, for the whole comparison.
  const bool path = lists.PathDisplay.load() != 0;
  const bool path2 = lists.PathDisplay2.load() != 0;
  const bool tool = settings.ToolDisplay != 0;
  const bool machine = settings.MachineDisplay != 0;
  // The work colour (slot 0) and the pens: the colour and the first flag
  // redraw the workpiece, the second flag the path.
  for (size_t pen = 0; pen < live.Pens.size(); ++pen) {
    // A colour or first-flag change marks the workpiece colours; a second-flag change marks the
    // path colours and rebuilds the path list only while it is shown.
    if (live.Pens[pen] != saved.Pens[pen] || live.PenShown[pen] != saved.PenShown[pen]) {
      live.Pens[pen] = saved.Pens[pen];
      live.PenShown[pen] = saved.PenShown[pen];
      changes.WorkColours = true;
    }
    if (live.PenPathFlag[pen] != saved.PenPathFlag[pen]) {
      live.PenPathFlag[pen] = saved.PenPathFlag[pen];
      changes.PathColours = true;
      if (path) lists.RequestRebuild(kListPath);
    }
  }
  // Takes one entry over; true when it changed.
  const auto take = [&](Colour ColorSet::*member) {
    if (live.*member == saved.*member) return false;
    live.*member = saved.*member;
    return true;
  };
  // The workpiece style is rebuilt at most once, after the pens and the Penki colour were all
  // compared.
  if (take(&ColorSet::Penki)) changes.WorkColours = true;
  if (changes.WorkColours) lists.RequestRebuild(kWorkpieceStyle);
  if (take(&ColorSet::Base)) {
    changes.BaseColour = true;
    lists.RequestRebuild(kListExtraModel);
  }
  // Each of the three is taken on its own line so all are copied; the construction colour rebuilds
  // both path lists, each only while it is shown.
  const bool topPath = take(&ColorSet::TopPath);
  const bool topPath2 = take(&ColorSet::TopPath2);
  const bool construction = take(&ColorSet::Construction);
  if (topPath || topPath2 || construction) changes.PathColours = true;
  if (path && (topPath || construction)) lists.RequestRebuild(kListPath);
  if (path2 && (topPath2 || construction)) lists.RequestRebuild(kListPath2);
  bool toolChanged = false;
  for (Colour ColorSet::*member : {&ColorSet::ToolTop, &ColorSet::ToolSide, &ColorSet::Arbor})
    toolChanged = take(member) || toolChanged;
  if (toolChanged) {
    changes.ToolColours = true;
    if (tool) lists.RequestRebuild(kListTool);
  }
  // Each machine colour and the lists that show it.
  const auto machineEntry = [&](Colour ColorSet::*member, std::span<const DisplayList> shown) {
    if (!take(member)) return;
    changes.MachineColours = true;
    if (machine)
      for (DisplayList list : shown) lists.RequestRebuild(list);
  };
  constexpr DisplayList kHead1[] = {kListHead1};
  // The second rotary head hangs in the first's list and has its own.
  constexpr DisplayList kHead2[] = {kListHead1, kListHead2};
  constexpr DisplayList kTable1[] = {kListRotaryTable1};
  constexpr DisplayList kTable2[] = {kListRotaryTable2};
  constexpr DisplayList kVice[] = {kListVice};
  constexpr DisplayList kBasic[] = {kListBaseModels};
  // The head and its two starred variants share the head slide lists, as the table and its starred
  // variant share the table slide lists.
  machineEntry(&ColorSet::Head, kHeadSlideLists);
  machineEntry(&ColorSet::HeadStar, kHeadSlideLists);
  machineEntry(&ColorSet::HeadStarStar, kHeadSlideLists);
  machineEntry(&ColorSet::Head1, kHead1);
  machineEntry(&ColorSet::Head2, kHead2);
  machineEntry(&ColorSet::Table, kTableSlideLists);
  machineEntry(&ColorSet::TableStar, kTableSlideLists);
  machineEntry(&ColorSet::Table1, kTable1);
  machineEntry(&ColorSet::Table2, kTable2);
  machineEntry(&ColorSet::Vice, kVice);
  machineEntry(&ColorSet::Basic, kBasic);
  // No display list shows the background; the caller learns of it only through this flag.
  changes.Background = take(&ColorSet::Background);
  return changes;
}

}  // namespace vestan
