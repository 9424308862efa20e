/*
 * Turns an interference or alarm code into a text and delivers it, either as a log line prefixed
 * with the NC line or as a topmost OK box through the host. ShowInterferenceMessage tries the
 * handlers in a fixed order: gang tool hits, tool-change texts, the rapid cut, the spindle range,
 * the formatted alarms, and finally the plain kind table. A code none of them knows shows nothing.
 * The links carry the NC state, definitions, facts about the run, language, cutting mode and host
 * that every handler reads.
 */
#include "simulation/interference_messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "simulation/interference_bookkeeping.h"
#include "simulation/interference_texts.h"

namespace vestan {

namespace {

using Id = InterferenceTextId;

int32_t MainLine(InterferenceMessageLinks& links) {
  return static_cast<int32_t>(links.Nc.Modal.MainLineCounter);
}

int32_t ToolInSpindle(InterferenceMessageLinks& links) {
  return links.Nc.Modal.Tools.CurrentToolNumber;
}

// The line a message is about: an interpreter alarm's own (which the
// look-ahead or a reset has left behind the main line counter), else the
// main line counter.
int32_t MessageLine(InterferenceMessageLinks& links, int32_t code) {
  const NcModalState& modal = links.Nc.Modal;
  if (code == 100 + modal.AlarmCode && modal.AlarmPlace.Line > 0) return modal.AlarmPlace.Line;
  return MainLine(links);
}

// "(line) - message". The message is an argument, never the format: an NC
// character "%" in it stays as it is. The host ends the line itself, so a
// message's own last line feed is dropped.
std::string LogLine(InterferenceMessageLinks& links, std::string_view message, int32_t code = 0) {
  // Only one trailing line feed is dropped.
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  std::string line = "(";
  line += std::to_string(MessageLine(links, code));
  line += ") - ";
  line += message;
  return line;
}

void ShowBox(InterferenceMessageLinks& links, std::string_view caption, std::string_view text) {
  HostMessage box;
  box.Caption = std::string(caption);
  box.Text = std::string(text);
  box.Buttons = MessageButtons::kOk;
  box.Icon = MessageIcon::kNone;
  box.Topmost = true;
  links.Shell.ShowMessage(box);
}

void Deliver(InterferenceMessageLinks& links, int32_t toLog, std::string_view text,
             std::string_view message, int32_t code = 0) {
  // In a box the message becomes the caption and text the body. In the log only the message
  // appears, and text is dropped.
  if (toLog != 0)
    links.Shell.Log(LogLine(links, message, code));
  else
    ShowBox(links, message, text);
}

// Code 1: a rapid move cut material.
std::string RapidCutMessage(InterferenceMessageLinks& links, int32_t toLog) {
  const int32_t english = links.EnglishMode;
  // Outside a cutting run this text is used even during a tool change.
  if (links.CuttingMode <= 0) return InterferenceText(Id::kRapidOutsideRun).In(english);
  // G00 mode 9 selects the 'possible' texts over the 'damaged' ones.
  const bool noRapidPath = links.Defs.Controller.G00Mode == 9;
  std::string message;
  if (links.Facts.ToolChangeInProgress != 0) {
    // Only the Japanese texts name the tools; the English ones have no conversion.
    const int32_t tool = ToolInSpindle(links);
    message = FormatInterferenceText(
        noRapidPath ? Id::kRapidPossibleToolChange : Id::kRapidDamagedToolChange, english,
        links.Facts.PreviousTool, tool, tool);
  } else {
    message = InterferenceText(noRapidPath ? Id::kRapidPossible : Id::kRapidDamaged).In(english);
  }
  // The jump-key hint is added only for the box, not the log line.
  if (toLog == 0) message += InterferenceText(Id::kJumpKeyHint).In(english);
  return message;
}

std::optional<Id> ToolChangeText(int32_t code) {
  switch (code) {
    case 2:
      return Id::kArborToolChange;
    case 4:
      return Id::kBottomToolChange;
    case 5:
      return Id::kTaperToolChange;
    default:
      return std::nullopt;
  }
}

// A block refused as written (112 to 117, 119, 120), or a read module's
// record (121): what, the word as written (the module) and where; none for
// other codes.
std::optional<std::string> RefusedBlockMessage(InterferenceMessageLinks& links, int32_t code) {
  struct Refused {
    int32_t Alarm;
    Id Text;
  };
  static constexpr std::array<Refused, 9> kRefused{{{kAlarmNoNumber, Id::kNoNumber},
                                                    {kAlarmNoWord, Id::kNoWord},
                                                    {kAlarmNumberRange, Id::kNumberRange},
                                                    {kAlarmUnknownGCode, Id::kUnknownGCode},
                                                    {kAlarmUndefinedTool, Id::kUndefinedTool},
                                                    {kAlarmOffsetNumber, Id::kOffsetNumber},
                                                    {kAlarmLowerCase, Id::kLowerCaseAddress},
                                                    {kAlarmNoNcCharacter, Id::kNoNcCharacter},
                                                    {kAlarmModuleRecord, Id::kModuleRecord}}};
  // Alarm numbers are matched as 100 plus the alarm. Adding a refused-block kind means adding an
  // entry and enlarging the array's size.
  const auto kind = std::find_if(kRefused.begin(), kRefused.end(),
                                 [code](const Refused& r) { return 100 + r.Alarm == code; });
  if (kind == kRefused.end()) return std::nullopt;
  const int32_t english = links.EnglishMode;
  const NcAlarmPlace& place = links.Nc.Modal.AlarmPlace;
  // A recorded line of 0 or less falls back to the main line counter.
  const int32_t line = place.Line > 0 ? place.Line : MainLine(links);
  // The Japanese place names the program first.
  const std::string where =
      place.Program.empty()
          ? FormatInterferenceText(Id::kPlaceLine, english, line)
          : (english != 0 ? FormatInterferenceText(Id::kPlaceLineOf, english, line,
                                                   place.Program.c_str())
                          : FormatInterferenceText(Id::kPlaceLineOf, english,
                                                   place.Program.c_str(), line));
  // place.Text is the word as the program wrote it, and it fills the first placeholder.
  return FormatInterferenceText(kind->Text, english, place.Text.c_str(), where.c_str());
}

// A subprogram found nowhere (118): the calling program's file (the NC
// program, or the subprogram's name), the call's line and the program.
std::string MissingSubprogramMessage(InterferenceMessageLinks& links) {
  const NcAlarmPlace& place = links.Nc.Modal.AlarmPlace;
  // With no program recorded at the alarm, the NC program's path names the calling file.
  const std::string& file = place.Program.empty() ? links.Defs.Paths.NcProgram : place.Program;
  return FormatInterferenceText(Id::kSubprogramMissing, links.EnglishMode, file.c_str(),
                                place.Line > 0 ? place.Line : MainLine(links), place.Text.c_str());
}

// Where the line reader refused a character (104, 105): the facts a caller
// gives, else the place the reader recorded with the alarm.
int32_t RefusedColumn(InterferenceMessageLinks& links) {
  // A nonzero column from the caller overrides both the recorded column and the recorded
  // character. A caller that gives a column must therefore give the character too.
  if (links.Facts.RefusedColumn != 0) return links.Facts.RefusedColumn;
  return links.Nc.Modal.AlarmPlace.Column;
}
char RefusedCharacter(InterferenceMessageLinks& links) {
  if (links.Facts.RefusedColumn != 0) return links.Facts.RefusedCharacter;
  const std::string& text = links.Nc.Modal.AlarmPlace.Text;
  // A blank stands in when the reader recorded no text.
  return text.empty() ? ' ' : text[0];
}

// The formatted alarms (91, 103 to 109, 112 to 117); none for other codes.
std::optional<std::string> AlarmMessage(InterferenceMessageLinks& links, int32_t toLog,
                                        int32_t code) {
  const int32_t english = links.EnglishMode;
  const RunMessageFacts& facts = links.Facts;
  const ControllerDefinition& controller = links.Defs.Controller;
  switch (code) {
    case 91:
      return FormatInterferenceText(Id::kOverStroke, english, facts.OverStrokeLetter);
    case 103: {
      // The program-start character; a blank means none.
      const char letter = controller.EndOfRecordLetter;
      // The letter is passed as a C string, so a blank letter becomes an empty string.
      const std::string start = letter == ' ' ? std::string() : std::string(1, letter);
      return FormatInterferenceText(toLog != 0 ? Id::kStartCodeLog : Id::kStartCodeBox, english,
                                    start.c_str());
    }
    case 104:
      return FormatInterferenceText(Id::kInvalidCharacter, english, RefusedColumn(links),
                                    RefusedCharacter(links));
    case 105:
      return FormatInterferenceText(Id::kDoublePoint, english, RefusedColumn(links));
    case 106:
      return FormatInterferenceText(Id::kReverseArc, english, MainLine(links));
    case 107:
      return FormatInterferenceText(Id::kOffsetAlarm, english, MainLine(links));
    case 108:
    case 109:
      // Code 108 names the first rotary axis and 109 the second.
      return FormatInterferenceText(Id::kRotaryLock, english,
                                    controller.Rotary[code == 108 ? 0 : 1].Letter, MainLine(links));
    case 100 + kAlarmSubprogramMissing:
      return MissingSubprogramMessage(links);
    default:
      // All remaining codes, the refused blocks included, fall through to the refused-block table,
      // which yields nothing for unlisted codes.
      return RefusedBlockMessage(links, code);
  }
}

bool HandledByGangTools(InterferenceMessageLinks& links, int32_t code) {
  // Only code 8 and codes 11 to 14 go to the gang tools, and only outside a multi-tool pass.
  if (code != 8 && (code < 11 || code > 14)) return false;
  if (links.Facts.MultiToolPassRunning != 0) return false;
  const GangToolList& gang = links.Defs.Tools.Gang;
  const int32_t tool = ToolInSpindle(links);
  // With no tool in the spindle (tool 0), the hit is still handled as a gang one when tool 1 is a
  // gang tool.
  return gang.IsGangTool(tool) || (tool == 0 && gang.IsGangTool(1));
}

}  // namespace

void ShowMessageOrLog(InterferenceMessageLinks links, int32_t toLog, std::string_view text,
                      std::string_view english, std::string_view japanese) {
  Deliver(links, toLog, text, links.EnglishMode != 0 ? english : japanese);
}

void ShowInterferenceMessage(InterferenceMessageLinks links, int32_t toLog, std::string_view text,
                             int32_t code) {
  // Gang handling comes first and always returns here. If no gang tool carries a hit flag, nothing
  // is shown and nothing falls through.
  if (HandledByGangTools(links, code)) {
    ShowToolChangeInterference(links, toLog, code);
    return;
  }
  if (links.Facts.ToolChangeInProgress != 0) {
    // During a tool change only codes 2, 4 and 5 get tool-change texts; other codes go on below.
    if (const std::optional<Id> id = ToolChangeText(code)) {
      const int32_t tool = ToolInSpindle(links);
      Deliver(links, toLog, text,
              FormatInterferenceText(*id, links.EnglishMode, links.Facts.PreviousTool, tool, tool));
      return;
    }
  }
  if (code == 1) {
    Deliver(links, toLog, text, RapidCutMessage(links, toLog));
    return;
  }
  if (code == 10) {
    // Both spindle kinds share code 10, so the side is worked out again from the NC speed. With
    // limits 1000 and 8000, a speed of 9000 gives the over text, and so does any speed not below
    // the lower limit.
    const bool below = links.Defs.Checks.SpindleLimits[0] > links.Nc.Modal.SpindleSpeed;
    const BilingualText& t = InterferenceText(below ? Id::kLowSpindle : Id::kOverSpindle);
    // Code 0 is passed implicitly here, so the log line always names the main line.
    ShowMessageOrLog(links, toLog, text, t.English, t.Japanese);
    return;
  }
  if (const std::optional<std::string> alarm = AlarmMessage(links, toLog, code)) {
    // The alarm code is passed on, so the log line can name the alarm's own recorded line.
    Deliver(links, toLog, text, *alarm, code);
    return;
  }
  // A code no handler knows delivers nothing.
  if (const std::optional<Id> id = PlainKindText(code)) {
    const BilingualText& t = InterferenceText(*id);
    Deliver(links, toLog, text, links.EnglishMode != 0 ? t.English : t.Japanese, code);
  }
}

void ShowFirstInterferenceMessage(InterferenceMessageLinks links) {
  // With no named pair hit, the rapid-cut message is shown. Otherwise the first hit pair in pair
  // order decides. The result always goes to a box, with the NC program's path as its body.
  int32_t code = 1;
  const InterferenceHits& hits = links.Run.Hits;
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    if (hits.Pairs[pair] != 0) {
      code = CodeOfPair(static_cast<InterferencePair>(pair));
      break;
    }
  }
  ShowInterferenceMessage(links, 0, links.Defs.Paths.NcProgram, code);
}

void ShowToolChangeInterference(InterferenceMessageLinks links, int32_t toLog, int32_t code) {
  const GangTool* hit = nullptr;
  // Only the first gang tool carrying a hit flag is reported.
  for (const GangTool& gang : links.Defs.Tools.Gang.Tools) {
    if (gang.Hit.HitFlag != 0) {
      hit = &gang;
      break;
    }
  }
  if (hit == nullptr) return;

  const int32_t english = links.EnglishMode;
  const int32_t tool = ToolInSpindle(links);
  const int32_t previous = links.Facts.PreviousTool;
  // The English texts name the gang tool first, the Japanese ones last.
  std::string tools;
  // The text names the change from the previous tool, or the tool cutting or selected, or no tool.
  // Outside a cutting run, the no-tool form is used when the spindle holds tool 0.
  if (hit->Hit.DuringToolChange != 0) {
    tools = english != 0
                ? FormatInterferenceText(Id::kGangToolChange, english, hit->Tool, previous, tool)
                : FormatInterferenceText(Id::kGangToolChange, english, previous, tool, hit->Tool);
  } else if (links.CuttingMode >= 1 || tool != 0) {
    const Id id = links.CuttingMode >= 1 ? Id::kGangCutting : Id::kGangSelecting;
    tools = english != 0 ? FormatInterferenceText(id, english, hit->Tool, tool)
                         : FormatInterferenceText(id, english, tool, hit->Tool);
  } else {
    tools = FormatInterferenceText(Id::kGangNoTool, english, hit->Tool);
  }

  Id caption = Id::kGangOther;
  // Codes 11 to 14 map in order onto the texts that follow kGangVice; for example, code 13 gives
  // kGangVice plus 2. Code 8 keeps the generic caption.
  if (code >= 11 && code <= 14)
    caption = static_cast<Id>(static_cast<size_t>(Id::kGangVice) + static_cast<size_t>(code - 11));
  const char* captionText = InterferenceText(caption).In(english);
  // The log line carries only the caption; the tool names appear only in the box.
  if (toLog != 0)
    links.Shell.Log(LogLine(links, captionText));
  else
    ShowBox(links, captionText, tools);
}

}  // namespace vestan
