/*
 * Drives the read plug-in and the NC-comment plug-in, turning what they fill in into tool table
 * entry 0, the pass's start position and path records. OpenPluginNcProgram runs first: it opens
 * the program, resets the fetched-record count, then reads tool, length and holder, each seeded
 * from entry 0. The tool's kind goes through MapPluginToolKind and its dimensions through
 * NormalizePluginTool, and the result goes to reader.StorePluginTool. FetchPluginPathRecord and
 * PeekPluginPathRecord then fill reader.Record or reader.Preview through one helper.
 * RunNcCommentPlugin and FetchPluginToolData seed the comment plug-in with entry 0's values and
 * keep only the kinds whose status came back above 0.
 */
#include "nc/plugin_path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "definitions/tool_geometry.h"
#include "foundation/single_precision.h"

namespace vestan {

namespace {

// 1100 and 1000 are also at least 100, so MapPluginToolKind must test them before the range test
// or 1100 would become kind 1000.
constexpr int32_t kBothRadiiKind = 1100;
constexpr int32_t kFirstRadiusKind = 1000;
constexpr int32_t kSecondRadiusKinds = 100;

// Puts a plug-in tool into entry 0 of the table; false when the table has no
// entries yet.
bool StoreToolEntry(ToolTable& table, const PluginTool& tool) {
  // Callers test InRange themselves and ignore the result.
  if (!table.InRange(0)) return false;
  ToolRecord& record = table.Records[0];
  record = tool.Tool;
  // An empty name clears the record's optional name instead of storing an empty string.
  if (tool.Name.empty())
    record.Name.reset();
  else
    record.Name = tool.Name;
  return true;
}

// Clearing Delivered and Refused first means that a reader without a plug-in, or a module that
// writes nothing, reports no record and a result of 0. When a module has both entries,
// "VSREADPATH" is used.
int32_t ReadPathInto(NcReader& reader, PluginPathRecord& record, int32_t& delivered) {
  record.Delivered = 0;
  record.Refused = 0;
  int32_t result = 0;
  ReadPlugin* plugin = reader.Plugin;
  if (plugin != nullptr && plugin->Has(ReadPluginEntry::kPath)) {
    result = plugin->ReadPath(record);
  } else if (plugin != nullptr && plugin->Has(ReadPluginEntry::kPathIjk)) {
    result = plugin->ReadPathIjk(record);
    // Set after the call, so the IJK form's records take kind 17 whatever the module wrote there.
    record.Kind = kPluginIjkRecordKind;
  }
  delivered = record.Delivered;
  return result;
}

}  // namespace

void MapPluginToolKind(PluginTool& tool) {
  int32_t& kind = tool.Tool.Kind;
  // For example, kind 105 becomes 5 with the first extra radius zeroed and the second kept, and
  // kind 3 keeps the first and loses the second.
  if (kind == kBothRadiiKind) {
    kind = kToolDrill;
  } else if (kind == kFirstRadiusKind) {
    kind = kToolDrill;
    tool.ExtraRadii[1] = 0.0;
  } else if (kind >= kSecondRadiusKinds) {
    kind -= kSecondRadiusKinds;
    tool.ExtraRadii[0] = 0.0;
  } else {
    tool.ExtraRadii[1] = 0.0;
  }
  // Tested after the mapping, so kind 100 plus kToolTThrow also keeps its shape values.
  if (kind != kToolTThrow) tool.ShapeValues = {};
  // The module's buffer holds the name and its terminator.
  const size_t nul = tool.Name.find('\0');
  if (nul != std::string::npos) tool.Name.resize(nul);
  // For example, a 120-byte name is cut to 95 bytes, leaving room for the terminator.
  if (tool.Name.size() >= kPluginToolNameBytes) tool.Name.resize(kPluginToolNameBytes - 1);
}

void NormalizePluginTool(ToolRecord& tool) {
  // The inputs are read before any field is written, so each derived value comes from what the
  // plug-in gave.
  const double d = tool.Diameter;
  const double r1 = tool.CornerRadius;
  const double r2 = tool.LowerCornerRadius;
  switch (tool.Kind) {
    case kToolBall:
      // Example: d = 10 gives 5 for both corner radii, rounded to single precision.
      tool.CornerRadius = RoundToSingle(d * 0.5);
      tool.LowerCornerRadius = tool.CornerRadius;
      break;
    case kToolBull:
      tool.LowerCornerRadius = tool.CornerRadius;
      // Example: d = 10 and r1 = 2 give a corner centre radius of 3.
      tool.CornerCentreRadius = RoundToSingle(d * 0.5 - r1);
      break;
    case kToolTaperBall:
      tool.Diameter = RoundToSingle(TaperBallDiameter(r1, tool.TaperAngle));
      break;
    case kToolRadius: {
      // h is r1 when the lower radius is at least r1. Example: r1 = 5, r2 = 2 give h = sqrt(25 -
      // 9) = 4, and with d = 20 the centre radius is 10 - 5 - 4 = 1.
      const double h = r2 >= r1 ? r1 : std::sqrt(std::max(0.0, r1 * r1 - (r1 - r2) * (r1 - r2)));
      tool.CornerCentreRadius = RoundToSingle(d * 0.5 - r1 - h);
      break;
    }
    case kToolDrill:
      // The taper width is derived only when the plug-in gave a positive one.
      if (tool.TaperWidth > 0.0f)
        ComputeTaperToolWidth(d, r1, tool.BottomAngle, tool.TaperAngle, tool.CuttingLength,
                              tool.TaperWidth);
      break;
    default:
      break;
  }
}

void OpenPluginNcProgram(NcContext& context, NcPassRecords& records, NcReader& reader) {
  ReadPlugin* plugin = reader.Plugin;
  if (plugin == nullptr) return;
  NcModalState& modal = context.Modal;
  if (plugin->Has(ReadPluginEntry::kOpen)) plugin->Open(records.Defs.Paths.NcProgram);
  // Only records delivered after this point are counted.
  reader.RecordsFetched = 0;
  const ToolTable& table = records.Tools;
  // The tool starts as a copy of entry 0 with kind drill and no name. Fields that the module
  // leaves alone therefore keep entry 0's values.
  if (plugin->Has(ReadPluginEntry::kTool) && table.InRange(0)) {
    PluginToolEntry entry;
    PluginTool& tool = entry.Tool.emplace();
    tool.Tool = table.Records[0];
    tool.Tool.Kind = kToolDrill;
    tool.Tool.Name.reset();
    plugin->ReadTool(tool);
    MapPluginToolKind(tool);
    // A negative kind skips the derivation of dimensions.
    if (tool.Tool.Kind >= 0) NormalizePluginTool(tool.Tool);
    tool.Tool.Defined = 1;
    // Tool 0 becomes current with length and radius offset numbers 0, and the length state records
    // that the tool came from the plug-in.
    modal.Tools.CurrentToolNumber = 0;
    modal.LengthOffsetNumber = 0;
    modal.Interp.RadiusOffsetNumber = 0;
    modal.Length.PluginTool = 1;
    if (plugin->Has(ReadPluginEntry::kToolLength)) {
      PluginToolLength& length = entry.Length.emplace();
      length.Shank = table.Shanks[0];
      plugin->ReadToolLength(length);
    }
    if (plugin->Has(ReadPluginEntry::kArbor))
      plugin->ReadArbor(entry.Arbor.emplace(table.Arbors[0]));
    entry.Defines = true;
    entry.Current = true;
    // The table is only read here: entry 0 is written through the callback, and nothing is written
    // when it is unset.
    if (reader.StorePluginTool) reader.StorePluginTool(entry);
    records.Shell().RequestShellUpdate(ShellUpdate::kSecondView);
  }
  if (plugin->Has(ReadPluginEntry::kStartPoint)) {
    // The start is seeded with the pass's start position. The result lands in the modal positions,
    // the position state and both ends of the live move, so the first path record starts from it.
    AxisPosition start = records.StartPosition;
    plugin->ReadStartPoint(start);
    if (reader.TakePluginStartPoint) reader.TakePluginStartPoint(start);
    modal.ProgramPosition = start;
    modal.DrawPosition = start;
    context.Position.ProgramPosition = start;
    context.Move.Start = start;
    context.Move.End = start;
  }
}

// Each part is written only when present. Defines sets the defined flag, and Current is not read
// here.
void StorePluginToolEntry(ToolTable& table, const PluginToolEntry& entry) {
  if (!table.InRange(0)) return;
  if (entry.Tool) StoreToolEntry(table, *entry.Tool);
  if (entry.Defines) table.Defined[0] = 1;
  if (entry.Length) {
    table.Shanks[0] = entry.Length->Shank;
    table.Lengths[0] = entry.Length->Value;
  }
  if (entry.Arbor) table.Arbors[0] = *entry.Arbor;
}

int32_t FetchPluginPathRecord(NcReader& reader, int32_t& delivered) {
  const int32_t result = ReadPathInto(reader, reader.Record, delivered);
  // Only delivered records are counted, and peeking never counts.
  if (delivered != 0) ++reader.RecordsFetched;
  return result;
}

int32_t PeekPluginPathRecord(NcReader& reader, int32_t& delivered) {
  return ReadPathInto(reader, reader.Preview, delivered);
}

void RunNcCommentPlugin(NcContext& context, const NcPassRecords& records, NcReader& reader) {
  CommentPlugin* plugin = reader.CommentTools;
  // The "VSNCCOMTOOL" entry is required even for a line that defines only a length or holder.
  if (plugin == nullptr || reader.CommentPluginOn == 0 || !plugin->Has(CommentPluginEntry::kTool))
    return;
  const ToolTable& table = records.Tools;
  if (!table.InRange(0)) return;
  CommentPluginStatus& status = context.Modal.CommentPlugin;
  const std::string_view line = context.Line.View();
  PluginToolEntry entry;
  // Status 2 is kept in the modal state, so that kind is skipped on every later line of the run.
  if (status.Tool != kCommentPluginDone) {
    PluginTool tool;
    tool.Tool = table.Records[0];
    if (table.Records[0].Name) tool.Name = *table.Records[0].Name;
    plugin->DefineTool(CommentPluginSource::kLine, line, tool, status.Tool);
    // The mapping runs whatever the status is, but the tool is kept only when the status is above
    // 0.
    MapPluginToolKind(tool);
    if (status.Tool > 0) {
      NormalizePluginTool(tool.Tool);
      entry.Tool = std::move(tool);
    }
  }
  if (status.ToolLength != kCommentPluginDone && plugin->Has(CommentPluginEntry::kToolLength)) {
    PluginToolLength length;
    length.Shank = table.Shanks[0];
    length.Value = table.Lengths[0];
    plugin->DefineToolLength(CommentPluginSource::kLine, line, length, status.ToolLength);
    if (status.ToolLength > 0) entry.Length = length;
  }
  if (status.Arbor != kCommentPluginDone && plugin->Has(CommentPluginEntry::kArbor)) {
    ArborRecord arbor = table.Arbors[0];
    plugin->DefineArbor(CommentPluginSource::kLine, line, arbor, status.Arbor);
    if (status.Arbor > 0) entry.Arbor = arbor;
  }
  // Defines stays false, so a comment line leaves entry 0's defined flag to the callback's owner.
  entry.Current = entry.Tool || entry.Length || entry.Arbor;
  if (entry.Current && reader.StorePluginTool) reader.StorePluginTool(entry);
}

// Unlike the line form, this writes the table directly and does not skip a kind that returned
// status 2.
bool FetchPluginToolData(CommentPlugin& plugin, std::string_view programPath, ToolTable& table) {
  if (!table.InRange(0)) return false;
  bool delivered = false;
  int32_t status = 0;
  if (plugin.Has(CommentPluginEntry::kToolFile)) {
    PluginTool tool;
    tool.Tool = table.Records[0];
    if (table.Records[0].Name) tool.Name = *table.Records[0].Name;
    plugin.DefineTool(CommentPluginSource::kFile, programPath, tool, status);
    MapPluginToolKind(tool);
    if (status > 0) {
      NormalizePluginTool(tool.Tool);
      // Both the record's flag and the table's Defined[0] are set.
      tool.Tool.Defined = 1;
      StoreToolEntry(table, tool);
      table.Defined[0] = 1;
      delivered = true;
    }
  }
  // Each kind starts from status 0, so one kind's status never counts for the next.
  if (status = 0; plugin.Has(CommentPluginEntry::kToolLengthFile)) {
    PluginToolLength length;
    length.Shank = table.Shanks[0];
    length.Value = table.Lengths[0];
    plugin.DefineToolLength(CommentPluginSource::kFile, programPath, length, status);
    if (status > 0) {
      table.Shanks[0] = length.Shank;
      table.Lengths[0] = length.Value;
      delivered = true;
    }
  }
  if (status = 0; plugin.Has(CommentPluginEntry::kArborFile)) {
    ArborRecord arbor = table.Arbors[0];
    plugin.DefineArbor(CommentPluginSource::kFile, programPath, arbor, status);
    if (status > 0) {
      table.Arbors[0] = arbor;
      delivered = true;
    }
  }
  return delivered;
}

}  // namespace vestan
