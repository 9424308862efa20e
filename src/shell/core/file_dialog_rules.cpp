/*
 * Builds the models of the file open and save dialogs and takes the user's choice back from them.
 * DescribeFileDialog gathers facts from the dialog records (language, dialog style, start folder,
 * work offset, modules) and hands them to OpenFileDialog, SaveFileDialog or NcFileDialog, which
 * fill the title, the filters, the selected filter and the coordinate box. After the dialog,
 * TakeFileDialogChoice writes back the path, the folder setting, the remembered filter and the
 * coordinate tick, so it expects the model described for the same kind and save flag. The work
 * dialog adds reverse and rotate options on top of that same pair.
 */
#include "shell/core/file_dialog_rules.h"

#include <cctype>

#include "foundation/path_text.h"
#include "modelfiles/dme_file.h"
#include "platform/profile_file.h"
#include "platform/system_info.h"
#include "shell/core/language_text.h"

namespace vestan {

namespace {

// The platform's filter buffer of the NC program dialog.
constexpr size_t kNcFilterBudget = 511;
// The longest NC pattern ReadNcFilePattern accepts; a longer one, like an empty one, gives way to
// kDefaultNcPattern.
constexpr size_t kMaxNcPattern = 258;
constexpr std::string_view kDefaultNcPattern = "*.NC";

// A dialog kind's filter names in each language, in list order, with its titles. In every kind
// below the two name lists have the same count and order, so a remembered filter index means the
// same type in either language.
struct KindTexts {
  std::vector<std::string_view> English;
  std::vector<std::string_view> Japanese;
  std::string_view EnglishTitle;
  std::string_view JapaneseTitle;
};

KindTexts OpenKindTexts(OpenFileKind kind) {
  switch (kind) {
    case OpenFileKind::kToolTable:
      return {{"TTL(*.TTL)"}, {"工具設定ﾌｧｲﾙ(*.TTL)"}, "TTL", "工具設定ファイル"};
    case OpenFileKind::kController:
      return {{"CTL(*.CTL)"}, {"ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)"}, "CTL", "コントローラ定義ファイル"};
    case OpenFileKind::kWork:
      return {
          {"DME(*.DME)", "DMF(*.DMF)", "STL Format(*.STL)", "Work(*.DME;*.DMF;*.STL)"},
          {"DMEﾌｧｲﾙ(*.DME)", "DMFﾌｧｲﾙ(*.DMF)", "STLﾌｫｰﾏｯﾄ(*.STL)", "形状ﾌｧｲﾙ(*.DME;*.DMF;*.STL)"},
          "Work",
          "被切削材定義ファイル"};
    case OpenFileKind::kNcOutput:
      // Empty titles: the NC program dialog takes its title from NcFileDialog instead.
      return {{"NC-data(*.NC)"}, {"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"}, "", ""};
    case OpenFileKind::kMachine:
      return {{"MTL(*.MTL)"}, {"機械定義ﾌｧｲﾙ(*.MTL)"}, "MTL", "機械定義ファイル"};
    case OpenFileKind::kBasicModel:
      return {{"STL Format(*.STL)"}, {"STLﾌｫｰﾏｯﾄ(*.STL)"}, "Basic Model", "基準形状ファイル"};
    case OpenFileKind::kVice:
      return {{"VICE(*.STL)"}, {"VICE形状定義ﾌｧｲﾙ(*.STL)"}, "VICE", "VICE形状定義ファイル"};
  }
  // A kind value outside the switch gets no filters and empty titles.
  return {};
}

KindTexts SaveKindTexts(SaveFileKind kind) {
  switch (kind) {
    case SaveFileKind::kWork:
      return {{"DME(*.DME)", "STL Format/Text(*.STL)", "STL Format/Binary/Intel(*.STL)",
               "STL Format/Binary/Motlora(*.STL)"},
              {"被切削材定義ﾌｧｲﾙ(*.DME)", "STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)",
               "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)"},
              "Save Work",
              "形状データを保存"};
    case SaveFileKind::kNcOutput:
      return {{"NC-data File(*.NC)"}, {"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"}, "Save NC-data", "NCデータを保存"};
    case SaveFileKind::kImage:
      return {{"Image File(*.PNG)"}, {"画像ﾌｧｲﾙ(*.PNG)"}, "Save Image", "画像保存"};
  }
  return {};
}

// Splits at ';' and drops empty entries: "*.NC;;*.TAP;" gives "*.NC" and "*.TAP", and an empty
// list gives none.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> entries;
  size_t start = 0;
  // The "<=" lets a last entry with no ';' after it be taken; start passes the size only after
  // that entry.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(';', start), list.size());
    if (end > start) entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// A filter named as the program names it: the patterns are the list in
// the name's closing parentheses.
FileFilter NamedFilter(std::string_view name) {
  // The last '(' is used, so "STL Format(*.STL)" yields "*.STL". A name not ending in ')' gets a
  // filter with no patterns.
  const size_t open = name.rfind('(');
  std::string_view patterns;
  if (open != std::string_view::npos && name.ends_with(')'))
    patterns = name.substr(open + 1, name.size() - open - 2);
  return {std::string(name), SplitList(patterns)};
}

std::vector<FileFilter> FiltersOf(const KindTexts& texts, int32_t englishMode) {
  std::vector<FileFilter> filters;
  for (std::string_view name : englishMode != 0 ? texts.English : texts.Japanese)
    filters.push_back(NamedFilter(name));
  return filters;
}

// A remembered index past the current list, as after modules were removed, falls back to the first
// filter.
size_t Clamp(size_t index, const std::vector<FileFilter>& filters) {
  return index < filters.size() ? index : 0;
}

char UpperAscii(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Only ASCII letters are folded; other bytes must match exactly.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (ending.size() > text.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (size_t i = 0; i < ending.size(); ++i)
    if (UpperAscii(tail[i]) != UpperAscii(ending[i])) return false;
  return true;
}

// The workpiece coordinate box's text.
std::string CoordinateText(int32_t englishMode) {
  return std::string(InLanguage(englishMode, "Workpiece Coordinate", "ワーク座標系で処理"));
}

// The folder setting a kind starts in and writes back; none for the image.
template <typename Paths>
auto FolderSetting(FileDialogKind kind, bool save, Paths& paths) -> decltype(&paths.NcFolder) {
  // A template so the one switch serves both read-only paths (the start folder) and writable ones
  // (storing the chosen folder); the pointer's constness follows. Saving and opening work keep
  // separate folders, while the STL basic model shares the work model's.
  switch (kind) {
    case FileDialogKind::kNcProgram:
      return &paths.NcFolder;
    case FileDialogKind::kToolTable:
      return &paths.ToolTableFolder;
    case FileDialogKind::kController:
      return &paths.ControllerFolder;
    case FileDialogKind::kMachine:
      return &paths.MachineFolder;
    case FileDialogKind::kWork:
      return save ? &paths.WorkSaveFolder : &paths.WorkModelFolder;
    case FileDialogKind::kStl:
      return &paths.WorkModelFolder;
    case FileDialogKind::kImage:
    case FileDialogKind::kVice:
      return nullptr;  // no folder setting of its own
  }
  return nullptr;
}

// Work and image both fall to the work texts. kNcProgram maps to the NC output texts, though
// DescribeFileDialog sends the NC program to NcFileDialog before this is reached.
OpenFileKind OpenKindOf(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kToolTable:
      return OpenFileKind::kToolTable;
    case FileDialogKind::kController:
      return OpenFileKind::kController;
    case FileDialogKind::kMachine:
      return OpenFileKind::kMachine;
    case FileDialogKind::kStl:
      return OpenFileKind::kBasicModel;
    case FileDialogKind::kVice:
      return OpenFileKind::kVice;
    case FileDialogKind::kNcProgram:
      return OpenFileKind::kNcOutput;
    case FileDialogKind::kWork:
    case FileDialogKind::kImage:
      break;
  }
  return OpenFileKind::kWork;
}

// Every kind but image and NC program saves as work.
SaveFileKind SaveKindOf(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kImage:
      return SaveFileKind::kImage;
    case FileDialogKind::kNcProgram:
      return SaveFileKind::kNcOutput;
    default:
      return SaveFileKind::kWork;
  }
}

}  // namespace

FileDialogModel OpenFileDialog(OpenFileKind kind, const FileDialogFacts& facts,
                               const FileDialogMemory& memory) {
  const KindTexts texts = OpenKindTexts(kind);
  FileDialogModel model;
  model.Title = InLanguage(facts.EnglishMode, texts.EnglishTitle, texts.JapaneseTitle);
  model.Filters = FiltersOf(texts, facts.EnglishMode);
  model.Folder = facts.Folder;
  if (kind == OpenFileKind::kWork) {
    // A load module's format after the files the program reads itself.
    BuildUserFileFilter(facts.LoadModules, kNcFilterBudget, model.Filters);
    // Only the work and basic model kinds restore a remembered filter here; other open kinds keep
    // the model's default selection.
    model.Selected = Clamp(memory.WorkOpenFilter, model.Filters);
  }
  if (kind == OpenFileKind::kBasicModel) {
    model.Selected = Clamp(memory.BasicModelOpenFilter, model.Filters);
    if (facts.NameGiven) model.FileName = facts.Path;
    // The coordinate box and its accept text appear only when the work frame is shifted.
    if (facts.WorkFrameShifted) {
      model.CoordinateBox = true;
      model.CoordinateText = CoordinateText(facts.EnglishMode);
      model.CoordinateTicked = facts.ImportInWork != 0;
      model.AcceptText = InLanguage(facts.EnglishMode, "&OK", "これを基準に");
    }
  }
  return model;
}

FileDialogModel SaveFileDialog(SaveFileKind kind, const FileDialogFacts& facts,
                               const FileDialogMemory& memory) {
  const KindTexts texts = SaveKindTexts(kind);
  FileDialogModel model;
  model.Save = true;
  model.Title = InLanguage(facts.EnglishMode, texts.EnglishTitle, texts.JapaneseTitle);
  model.Filters = FiltersOf(texts, facts.EnglishMode);
  // SaveFilter is indexed by the kind's value less one, the same slot TakeFileDialogChoice writes
  // after the dialog.
  model.Selected = Clamp(memory.SaveFilter[static_cast<size_t>(kind) - 1], model.Filters);
  model.Folder = facts.Folder;
  // The name field starts with the current file's title.
  model.FileName = FileNamePart(facts.Path);
  // Every save offers the coordinate box, ticked from ExportInWork.
  model.CoordinateBox = true;
  model.CoordinateText = CoordinateText(facts.EnglishMode);
  model.CoordinateTicked = facts.ExportInWork != 0;
  return model;
}

FileDialogModel NcFileDialog(const FileDialogFacts& facts, const FileDialogMemory& memory) {
  const int32_t english = facts.EnglishMode;
  FileDialogModel model;
  model.Title = InLanguage(english, "NC DATA FILE", "NCデータファイル");
  model.Folder = facts.Folder;
  model.FileName = facts.NcPattern;
  const std::string user(InLanguage(english, "user specified files", "ユーザー指定"));
  // The user's pattern leads: in the newer dialogs as a filter named with
  // it, in the classic ones as the custom filter, which the list shows
  // first.
  const std::string userName = facts.NewStyle ? user + "(" + facts.NcPattern + ")" : user;
  std::vector<FileFilter> filters;
  // A list too long for the platform's buffer loses whole entries, never a
  // part of one.
  for (FileFilter filter :
       {FileFilter{userName, SplitList(facts.NcPattern)},
        FileFilter{std::string(InLanguage(english, "NC-File(*.NC)", "NCファイル(*.NC)")), {"*.NC"}},
        FileFilter{std::string(InLanguage(english, "All(*.*)", "すべてのﾌｧｲﾙ(*.*)")), {"*.*"}}}) {
    filters.push_back(std::move(filter));
    // A dropped filter does not end the loop, so a later, shorter one may still fit.
    if (FilterListLength(filters) > kNcFilterBudget) filters.pop_back();
  }
  // The read modules' formats follow the built-in three under the same budget.
  BuildUserFileFilter(facts.ReadModules, kNcFilterBudget, filters);
  model.Filters = std::move(filters);
  model.Selected = Clamp(memory.NcFilter, model.Filters);
  return model;
}

// 1 when the module is present and the name ends, ignoring ASCII case, with any entry of the ';'
// list: "A.nc" matches ".NC;.TAP". An absent module gives 0 without looking.
int32_t MatchUserExtension(bool present, std::string_view name, std::string_view list) {
  if (!present) return 0;
  for (const std::string& entry : SplitList(list))
    if (EndsWithIgnoringCase(name, entry)) return 1;
  return 0;
}

// Measures the list as the platform buffer holds it: each name and its ';'-joined patterns each
// followed by a terminator, plus one final terminator. "All(*.*)" with "*.*" counts 1 + 9 + 3 + 1
// = 14.
size_t FilterListLength(const std::vector<FileFilter>& filters) {
  size_t length = 1;
  for (const FileFilter& filter : filters) {
    length += filter.Name.size() + 1;
    for (size_t i = 0; i < filter.Patterns.size(); ++i)
      length += filter.Patterns[i].size() + (i == 0 ? 0 : 1);
    length += 1;
  }
  return length;
}

void BuildUserFileFilter(const std::vector<ReadModuleFormat>& modules, size_t budget,
                         std::vector<FileFilter>& filters) {
  for (const ReadModuleFormat& module : modules) {
    if (!module.Present) continue;
    FileFilter filter{module.Name, {}};
    // A ';' list gets '*' before each '.': ".abc;.def" becomes "*.abc;*.def". A single suffix
    // ".stp" becomes "*.stp".
    if (module.Suffixes.find(';') != std::string::npos) {
      std::string list;
      for (char c : module.Suffixes) {
        if (c == '.') list.push_back('*');
        list.push_back(c);
      }
      filter.Patterns = SplitList(list);
    } else {
      filter.Patterns = {"*" + module.Suffixes};
    }
    filters.push_back(std::move(filter));
    // As in NcFileDialog, an entry over the budget is dropped whole and later modules are still
    // tried.
    if (FilterListLength(filters) > budget) filters.pop_back();
  }
}

// The text before the last separator FindLastPathSeparator finds, without that separator; empty
// when the path has none.
std::string GetFolderOfPath(std::string_view path) {
  const size_t separator = FindLastPathSeparator(path);
  return separator == std::string_view::npos ? std::string()
                                             : std::string(path.substr(0, separator));
}

std::string ReadNcFilePattern(std::string_view settingsFile) {
  ProfileFile profile;
  LoadProfileFile(settingsFile, profile);
  // Read from key "Target_NCfile" of section "NCdata" in the settings file.
  const std::string pattern = profile.GetString("NCdata", "Target_NCfile", kDefaultNcPattern);
  // A pattern that would not fit is refused whole, not cut into another.
  if (pattern.empty() || pattern.size() > kMaxNcPattern) return std::string(kDefaultNcPattern);
  return pattern;
}

FileDialogModel DescribeFileDialog(FileDialogKind kind, bool save, const DialogRecords& r,
                                   const FileDialogMemory& memory, const std::string& path) {
  const DefinitionFilePaths& paths = r.Defs.Paths;
  FileDialogFacts facts;
  facts.EnglishMode = r.App.EnglishMode;
  // The newer dialog style, which names the user's filter with its pattern, is chosen when DWM
  // composition is present.
  facts.NewStyle = QueryDwmComposition(r.App.OsVersionCode).Present != 0;
  facts.Path = path;
  const std::string* folder = FolderSetting(kind, save, paths);
  // The start folder is the kind's folder setting when set, else the given path's folder, else the
  // current folder.
  facts.Folder = folder != nullptr && !folder->empty() ? *folder : GetFolderOfPath(path);
  if (facts.Folder.empty()) facts.Folder = paths.CurrentFolder;
  facts.NameGiven = r.CommandLine.basicModelGiven.load() != 0;
  const WorkOffsetValues& offset = r.Memory.Offsets.ActiveWorkOffset;
  // Any nonzero active work offset axis, or a placed workpiece, counts as shifted; this alone
  // decides the basic model's coordinate box.
  facts.WorkFrameShifted = offset[0] != 0.0 || offset[1] != 0.0 || offset[2] != 0.0 ||
                           (r.Work->WorkPresent != 0 && r.Work->Workpiece().Placed != 0);
  facts.ImportInWork = r.Defs.Settings.ImportInWork;
  facts.ExportInWork = r.Defs.Settings.ExportInWork;
  // The save flag is checked first, so every kind opened for saving goes to SaveFileDialog.
  if (save) return SaveFileDialog(SaveKindOf(kind), facts, memory);
  if (kind == FileDialogKind::kNcProgram) {
    // The NC pattern is read fresh from the settings file in the current folder on each call.
    facts.NcPattern = ReadNcFilePattern(PathFrom(paths.CurrentFolder, paths.SettingsFile));
    for (const ReadModuleSlot& slot : r.Modules.Read)
      facts.ReadModules.push_back({slot.Module != nullptr, slot.DisplayName, slot.Suffix});
    return NcFileDialog(facts, memory);
  }
  if (kind == FileDialogKind::kWork) {
    for (const LoadModuleSlot& slot : r.Modules.Load)
      facts.LoadModules.push_back({slot.Module != nullptr, slot.DisplayName, slot.Suffix});
  }
  return OpenFileDialog(OpenKindOf(kind), facts, memory);
}

void TakeFileDialogChoice(FileDialogKind kind, bool save, const FileDialogModel& model,
                          const FileDialogChoice& choice, const DialogRecords& r,
                          FileDialogMemory& memory, std::string& path) {
  path = choice.Path;
  // The folder of the chosen path becomes the kind's folder setting; image and vice have none, so
  // nothing is stored for them.
  if (std::string* folder = FolderSetting(kind, save, r.Defs.Paths))
    *folder = GetFolderOfPath(choice.Path);
  const size_t filter = Clamp(choice.Filter, model.Filters);
  if (save) {
    // A name typed without an ending takes the chosen type's, which then
    // decides the form as the ending does.
    const std::string name = FileNamePart(path);
    // A bare name takes the filter's first pattern when that is a plain "*.ext": "part" with
    // "*.STL" becomes "part.STL". A name with any '.' or a wildcard pattern such as "*.*" is left
    // as typed.
    if (!name.empty() && name.find('.') == std::string::npos && filter < model.Filters.size() &&
        !model.Filters[filter].Patterns.empty()) {
      const std::string& pattern = model.Filters[filter].Patterns.front();
      if (pattern.starts_with("*.") && pattern.find_first_of("*?", 1) == std::string::npos)
        path += pattern.substr(1);
    }
    const SaveFileKind saveKind = SaveKindOf(kind);
    // This slot is the one SaveFileDialog restores from next time.
    memory.SaveFilter[static_cast<size_t>(saveKind) - 1] = filter;
    // The workpiece's filters are its save kinds, in their order.
    if (saveKind == SaveFileKind::kWork) r.CommandLine.saveKind = static_cast<int32_t>(filter) + 1;
    r.Defs.Settings.ExportInWork = choice.CoordinateTicked ? 1 : 0;
    return;
  }
  // Opening remembers the filter only for NC programs, work and the basic model; other kinds leave
  // memory untouched.
  switch (kind) {
    case FileDialogKind::kNcProgram:
      memory.NcFilter = filter;
      break;
    case FileDialogKind::kWork:
      memory.WorkOpenFilter = filter;
      break;
    case FileDialogKind::kStl:
      memory.BasicModelOpenFilter = filter;
      // The tick is taken only if the box was shown, so an unshifted frame keeps ImportInWork as
      // it was.
      if (model.CoordinateBox) r.Defs.Settings.ImportInWork = choice.CoordinateTicked ? 1 : 0;
      break;
    default:
      break;
  }
}

// DME and DMF files, packed or not, cannot be turned; any other ending can.
bool WorkFileTurns(std::string_view name) {
  for (std::string_view ending : {".DME", ".DMF", ".DMEZ", ".DMFZ"})
    if (HasFileEnding(name, ending)) return false;
  return true;
}

// For example, with no file named and the first filter (DME) chosen the turn is not offered, but
// naming "part.stl" offers it whatever the filter.
bool TurnOffered(const FileDialogModel& model, size_t filter, std::string_view file) {
  // A file named decides; before one is, the type chosen.
  if (!file.empty()) return WorkFileTurns(file);
  for (size_t unturned : model.UnturnedFilters)
    if (unturned == filter) return false;
  return true;
}

// Rotate wins over reverse when both are ticked.
const std::string& AcceptTextFor(const FileDialogModel& model, bool reverse, bool rotate) {
  if (rotate) return model.RotateAcceptText;
  if (reverse) return model.ReverseAcceptText;
  return model.AcceptText;
}

// Built on the plain work dialog, so its filters, folder and remembered filter are the same; only
// the load options are added.
FileDialogModel DescribeWorkFileDialog(const DialogRecords& r, const FileDialogMemory& memory,
                                       const std::string& path, const WorkLoadOptions& options) {
  FileDialogModel model = DescribeFileDialog(FileDialogKind::kWork, false, r, memory, path);
  const int32_t english = r.App.EnglishMode;
  model.LoadOptions = true;
  model.ReverseText = InLanguage(english, "Reverse Setting", "反転（プレス）設定");
  model.RotateText = InLanguage(english, "Rotary Method", "振り指定");
  model.ReverseTicked = options.Reverse != 0;
  model.RotateTicked = options.Rotate != 0;
  model.ReverseAcceptText = InLanguage(english, "&Reverse", "これを反転");
  model.RotateAcceptText = InLanguage(english, "&GO", "これを振る");
  // The first two types are the DME and DMF files.
  model.UnturnedFilters = {0, 1};
  return model;
}

void TakeWorkFileChoice(const FileDialogModel& model, const FileDialogChoice& choice,
                        const DialogRecords& r, FileDialogMemory& memory, std::string& path,
                        WorkLoadOptions& options) {
  TakeFileDialogChoice(FileDialogKind::kWork, false, model, choice, r, memory, path);
  options.Reverse = choice.ReverseTicked ? 1 : 0;
  options.Rotate = choice.RotateTicked ? 1 : 0;
  // Read after TakeFileDialogChoice has stored the clamped filter, so FileType is 1 to 4 for the
  // built-in types and higher for load-module filters.
  options.FileType = static_cast<int32_t>(memory.WorkOpenFilter) + 1;
}

}  // namespace vestan
