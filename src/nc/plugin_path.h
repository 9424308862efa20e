// The read plug-in's path in place of an NC file (opening the program, the
// tool and start point it gives, its path records) and the NC-comment
// plug-in that defines tools from the comments of NC lines.
#pragma once

#include <cstdint>

#include "definitions/tool_table.h"
#include "nc/line_reader.h"
#include "nc/nc_context.h"
#include "nc/plugin_interfaces.h"

namespace vestan {

// Opens the program in the read plug-in and takes what the module gives
// before the path: the tool as tool 0 with its length and holder (handed to
// reader.StorePluginTool, to be made current), and the start position
// (handed to reader.TakePluginStartPoint; the pass starts there). Missing
// entries are skipped.
void OpenPluginNcProgram(NcContext& context, NcPassRecords& records, NcReader& reader);

// Puts what a plug-in gave as tool 0 into the table's entry 0.
void StorePluginToolEntry(ToolTable& table, const PluginToolEntry& entry);

// The next path record into reader.Record ("VSREADPATH", else the IJK form,
// whose records take kind 17); delivered is non-zero when one came. Returns
// the entry's result, 0 when the module has neither entry.
int32_t FetchPluginPathRecord(NcReader& reader, int32_t& delivered);

// The same into the view's preview record.
int32_t PeekPluginPathRecord(NcReader& reader, int32_t& delivered);

// A plug-in tool's kind mapped for use: 1100 kind 0 with both extra radii,
// 1000 kind 0 with the first, 100 and above the kind less 100 with the
// second, any other kind without the second; T-THROW keeps its shape values,
// other kinds lose them. The name is cut at its first NUL and to fewer than
// kPluginToolNameBytes bytes.
void MapPluginToolKind(PluginTool& tool);

// The dimensions a plug-in tool leaves to be derived from the others, by
// cutter kind.
void NormalizePluginTool(ToolRecord& tool);

// Offers the current line to the NC-comment plug-in (when it is switched on
// and has "VSNCCOMTOOL"): tool, length and holder as tool 0, each kind
// unless the plug-in asked not to be called again, from what the table's
// entry 0 holds; what it delivered goes to reader.StorePluginTool, to be
// made current.
void RunNcCommentPlugin(NcContext& context, const NcPassRecords& records, NcReader& reader);

// The NC-comment plug-in's tool from the program file itself: "VSNCCOMTOOLF",
// "VSNCCOMTOOLLENF" and "VSNCCOMARBORF" (each when the module has it) with
// the program's path, into tool table entry 0 as RunNcCommentPlugin takes a
// line's. True when any of them delivered; the caller makes the tool
// current.
bool FetchPluginToolData(CommentPlugin& plugin, std::string_view programPath, ToolTable& table);

}  // namespace vestan
