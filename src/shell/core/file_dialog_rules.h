// The file dialogs as data: each kind's filters and title in both languages,
// which filter each kind remembers, the workpiece coordinate check box, the
// NC program dialog with the user's pattern and the read modules' formats,
// and what a choice writes back (the path, its folder, the coordinate
// setting, the save kind). A window shows the model and hands back the
// choice; nothing here draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/dialog_port.h"
#include "simulation/session_ports.h"

namespace vestan {

// The open dialogs' kinds, numbered as the program numbers them.
enum class OpenFileKind : int32_t {
  kToolTable = 0,
  kController = 1,
  kWork = 2,
  kNcOutput = 3,
  kMachine = 4,
  kBasicModel = 5,
  kVice = 6,
};

// The save dialogs' kinds.
enum class SaveFileKind : int32_t { kWork = 1, kNcOutput = 2, kImage = 3 };

// One entry of a dialog's file type list: the name shown and the patterns
// it lets through ("*.DME").
struct FileFilter {
  std::string Name;
  std::vector<std::string> Patterns;
  bool operator==(const FileFilter&) const = default;
};

// A dialog as the window shows it.
struct FileDialogModel {
  bool Save = false;
  // Empty: the window system's own title.
  std::string Title;
  std::vector<FileFilter> Filters;
  // The filter chosen at the start (an index into Filters).
  size_t Selected = 0;
  // The folder it starts in and the name in its file name field.
  std::string Folder;
  std::string FileName;
  // The "Workpiece Coordinate" check box: shown, its text, ticked at start.
  bool CoordinateBox = false;
  std::string CoordinateText;
  bool CoordinateTicked = false;
  // Empty: the window system's own text for the accepting button.
  std::string AcceptText;
  // The workpiece's load options: a reverse and a turn of the file read,
  // each a check box (ticked at start as given); while one is ticked the
  // accepting button says what happens to the file.
  bool LoadOptions = false;
  std::string ReverseText, RotateText;
  bool ReverseTicked = false, RotateTicked = false;
  std::string ReverseAcceptText, RotateAcceptText;
  // The filters (indexes into Filters) under which the turn is not offered:
  // the model files', whose grids are read as they were saved.
  std::vector<size_t> UnturnedFilters;
};

// Whether a workpiece file is read turned when a turn is asked: a surface
// (STL, a load module's format) is; a DME or DMF file, plain or compressed,
// is not.
bool WorkFileTurns(std::string_view name);

// Whether the dialog offers its turn with filter chosen and file named (a
// name, or empty while none is): a file named decides, else the type.
bool TurnOffered(const FileDialogModel& model, size_t filter, std::string_view file);

// The accepting button's text of a dialog with the ticks as they stand: the
// turn's, else the reverse's, else the dialog's own.
const std::string& AcceptTextFor(const FileDialogModel& model, bool reverse, bool rotate);

// The filter each kind remembers from one opening to the next (indexes into
// its filters): each save kind, the workpiece and basic model open kinds
// and the NC program dialog. The other kinds start at their first filter.
struct FileDialogMemory {
  std::array<size_t, 3> SaveFilter{};
  size_t WorkOpenFilter = 0;
  size_t BasicModelOpenFilter = 0;
  size_t NcFilter = 0;
};

// A read module as the NC program dialog offers its format: loaded or not,
// its display name, its suffixes (".NCX" or ".ABC;.DEF").
struct ReadModuleFormat {
  bool Present = false;
  std::string Name;
  std::string Suffixes;
};

// What the dialogs depend on besides the kind.
struct FileDialogFacts {
  int32_t EnglishMode = 0;
  // The platform offers the newer dialogs (desktop composition): the NC
  // pattern comes first as a filter of its own.
  bool NewStyle = false;
  // The folder setting the dialog starts in, and the current file.
  std::string Folder;
  std::string Path;
  // The basic model's name was given before the dialog (the command line):
  // its dialog starts with it.
  bool NameGiven = false;
  // A work offset is active or the workpiece carries a placement: the basic
  // model dialog asks in which coordinates the file is.
  bool WorkFrameShifted = false;
  int32_t ImportInWork = 0;
  int32_t ExportInWork = 0;
  // The NC file pattern ("Target_NCfile") and the read modules.
  std::string NcPattern = "*.NC";
  std::vector<ReadModuleFormat> ReadModules;
  // The load modules' workpiece formats (the workpiece's open dialog).
  std::vector<ReadModuleFormat> LoadModules;
};

// The dialogs of SelectOpenFile, SelectSaveFile and SelectNcFile.
FileDialogModel OpenFileDialog(OpenFileKind kind, const FileDialogFacts& facts,
                               const FileDialogMemory& memory);
FileDialogModel SaveFileDialog(SaveFileKind kind, const FileDialogFacts& facts,
                               const FileDialogMemory& memory);
FileDialogModel NcFileDialog(const FileDialogFacts& facts, const FileDialogMemory& memory);

// 1 when present is set and the name ends with one of the ";"-separated
// entries of list, compared without ASCII case; else 0. Empty entries match
// nothing.
int32_t MatchUserExtension(bool present, std::string_view name, std::string_view list);

// Appends one filter per present read module to filters: its name, and its
// suffixes as patterns ("*" before each "." of a list with ";", else "*"
// before the suffix). A filter that would take the list past budget
// characters (the platform's filter buffer) is left out whole.
void BuildUserFileFilter(const std::vector<ReadModuleFormat>& modules, size_t budget,
                         std::vector<FileFilter>& filters);

// The characters a filter list takes in the platform's filter buffer: each
// name and its patterns (joined by ";") closed by a zero, and one more zero.
size_t FilterListLength(const std::vector<FileFilter>& filters);

// The folder of a path: up to its last separator, without it; empty when
// it has none.
std::string GetFolderOfPath(std::string_view path);

// The NC file pattern of the settings file (section "NCdata", key
// "Target_NCfile"), read when the NC program dialog opens; "*.NC" when it
// is missing, empty or longer than 258 characters.
std::string ReadNcFilePattern(std::string_view settingsFile);

// The chosen file: its path, the filter it was chosen under and the check
// box.
struct FileDialogChoice {
  std::string Path;
  size_t Filter = 0;
  bool CoordinateTicked = false;
  bool ReverseTicked = false, RotateTicked = false;
};

// The dialog of a command's file kind over the records the dialogs take: the NC program
// dialog, the open dialogs of the definition files, the workpiece and the
// basic model, the save dialogs of the workpiece and the image. path is the
// command's current file.
FileDialogModel DescribeFileDialog(FileDialogKind kind, bool save, const DialogRecords& records,
                                   const FileDialogMemory& memory, const std::string& path);

// What a chosen file writes back: path takes it, the kind's folder setting
// its folder, memory the filter; the workpiece save's filter is the save
// kind (DME, STL text, STL binary, STL byte-swapped), the check box the
// coordinate setting of the save or of the basic model. A name saved
// without an ending takes the chosen type's ("*.STL": ".STL").
void TakeFileDialogChoice(FileDialogKind kind, bool save, const FileDialogModel& model,
                          const FileDialogChoice& choice, const DialogRecords& records,
                          FileDialogMemory& memory, std::string& path);

// The workpiece file dialog with its load options ticked as options has
// them; the choice taken as TakeFileDialogChoice takes it, the ticks and
// the file type (counted from 1) into options.
FileDialogModel DescribeWorkFileDialog(const DialogRecords& records, const FileDialogMemory& memory,
                                       const std::string& path, const WorkLoadOptions& options);
void TakeWorkFileChoice(const FileDialogModel& model, const FileDialogChoice& choice,
                        const DialogRecords& records, FileDialogMemory& memory, std::string& path,
                        WorkLoadOptions& options);

}  // namespace vestan
