/*
 * Loads the program's plugin modules (shared libraries) family by family from one folder, finds
 * their C entry points, and wraps them in adapters that the rest of the program calls.
 * LoadPluginModules opens each family's files and resolves their entries, in plain or leading-"_"
 * form. It then reads the file endings of the read, load and save modules, dropping any module
 * whose ending is refused, and links the load and sync adapters. AddPluginMenuItems comes next: it
 * calls each family's INIT and KIND or MENUITEM entry, lets go of the modules that decline, builds
 * the read and comment adapters, relinks the load adapters and inserts menu items. The adapters
 * copy program records into the modules' C structs and back, and take a result only when every
 * number is finite and every text ends within its buffer; anything else is logged as refused.
 * FreePluginModules clears the links and calls each module's FREE entry, and UnloadPluginModules
 * then drops the slots together with their handles.
 */
#include "automation/plugin_modules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "foundation/text_encoding.h"
#include "shell/core/command_ids.h"
#include "vestan9_module.h"

namespace vestan {

// Common base of every adapter; its virtual destructor lets an adapter of any family be owned and
// destroyed through this base.
class PluginAdapter {
 public:
  virtual ~PluginAdapter() = default;
};

namespace {

// What a family is: the names tried, its slots, its entries in the order
// they are resolved, and the groups of key entries (each group needs one
// entry present). The first group also decides the form ("" or "_").
struct FamilySpec {
  // The base file names, tried in order; only the first SlotCount of them that exist and load are
  // kept.
  std::vector<std::string> Names;
  size_t SlotCount;
  // Entries absent from a module are simply left out of its slot's table; only the key groups
  // decide whether a module is taken.
  std::vector<std::string> EntryNames;
  // Any single name present satisfies its group. Example: a read module needs SUFFIX, KIND, and
  // either PATH or PATHIJK. The first name of the first group is the one named in a "has no" log
  // line.
  std::vector<std::vector<std::string>> KeyGroups;
};

// Indexed by family number: LoadPluginModules pairs specs[f] with the family cast from f, so the
// order here must follow PluginFamily. The first five families try four names each, and the last
// three try one name and keep at most one slot.
const std::array<FamilySpec, kPluginFamilies>& FamilySpecs() {
  static const std::array<FamilySpec, kPluginFamilies> specs = {{
      {{"vsread", "vsread1", "vsread2", "vsread3"},
       kModuleSlots,
       {"VSREADSUFFIX", "VSREADINIT", "VSREADKIND", "VSREADPATHCOLOR", "VSREADTOTALBLOCK",
        "VSREADOPEN", "VSREADTOOL", "VSREADTOOLLEN", "VSREADARBOR", "VSREADSTARTPOINT",
        "VSREADPATH", "VSREADPATHIJK", "VSREADCLOSE", "VSREADFREE"},
       {{"VSREADSUFFIX"}, {"VSREADKIND"}, {"VSREADPATH", "VSREADPATHIJK"}}},
      {{"vssim", "vssim1", "vssim2", "vssim3"},
       kModuleSlots,
       {"VSSIMMENUITEM", "VSSIMINIT", "VSSIMPARAMETER", "VSSIMPATHTYPE", "VSSIMGETWORK",
        "VSSIMSTART", "VSSIMGETTOOL", "VSSIMGETTOOLLEN", "VSSIMGETARBOR", "VSSIMCUTWORK",
        "VSSIMEND", "VSSIMFREE"},
       {{"VSSIMMENUITEM"}, {"VSSIMGETWORK"}, {"VSSIMCUTWORK"}}},
      {{"vsload", "vsload1", "vsload2", "vsload3"},
       kModuleSlots,
       {"VSLOADSUFFIX", "VSLOADINIT", "VSLOADKIND", "VSLOADPARAMETER", "VSLOADSTARTPOINT",
        "VSLOADGETWORKSIZE", "VSLOADLOADWORK", "VSLOADFREE"},
       {{"VSLOADSUFFIX"}, {"VSLOADKIND"}, {"VSLOADGETWORKSIZE"}, {"VSLOADLOADWORK"}}},
      {{"vsmod", "vsmod1", "vsmod2", "vsmod3"},
       kModuleSlots,
       {"VSMODMENUITEM", "VSMODINIT", "VSMODPARAMETER", "VSMODGETBASICMODEL", "VSMODMODWORK",
        "VSMODFREE"},
       {{"VSMODMENUITEM"}, {"VSMODMODWORK"}}},
      {{"vssave", "vssave1", "vssave2", "vssave3"},
       kModuleSlots,
       {"VSSAVESUFFIX", "VSSAVEINIT", "VSSAVEKIND", "VSSAVEPARAMETER", "VSSAVEGETBASICMODEL",
        "VSSAVEGETSAVELEVEL", "VSSAVESAVEWORK", "VSSAVEFREE"},
       {{"VSSAVESUFFIX"}, {"VSSAVEKIND"}, {"VSSAVESAVEWORK"}}},
      {{"vsnccom"},
       1,
       {"VSNCCOMTOOL", "VSNCCOMTOOLF", "VSNCCOMINIT", "VSNCCOMTOOLLEN", "VSNCCOMTOOLLENF",
        "VSNCCOMARBOR", "VSNCCOMARBORF", "VSNCCOMFREE"},
       {{"VSNCCOMTOOL", "VSNCCOMTOOLF"}}},
      {{"vseditor"},
       1,
       {"VSEDITORFINDWINDOW", "VSEDITOREXECPROGRAM", "VSEDITOREXECOPTION", "VSEDITORTOP",
        "VSEDITORDOWN", "VSEDITORDOWN2", "VSEDITORJUMP", "VSEDITORJUMP2", "VSEDITOREXIT"},
       {{"VSEDITORFINDWINDOW"}}},
      {{"vssync"},
       1,
       {"VSSYNCINIT", "VSSYNCGETNAME", "VSSYNCGET", "VSSYNCPUT", "VSSYNCFREE"},
       {{"VSSYNCGET", "VSSYNCPUT"}}},
  }};
  return specs;
}

// Texts come back in buffers with room to spare behind the size the module
// is told, so that a module writing a little too far hits our slack and is
// refused rather than overwriting something else.
constexpr size_t kTextSlack = 256;

// Size is the most the module's text may take, terminator included; the array is zero-filled and
// is kTextSlack bytes longer.
template <size_t Size>
struct TextBuffer {
  std::array<char, Size + kTextSlack> Bytes{};
  char* Data() { return Bytes.data(); }
  // The text, when its terminator lies within Size bytes; the module's
  // texts in Japanese mode are cp932.
  std::optional<std::string> Take() const {
    // Only the first Size bytes are searched. Example: with Size 32, a module that writes 40
    // characters and then its NUL has its terminator only in the slack, so nothing is taken.
    const void* nul = std::memchr(Bytes.data(), '\0', Size);
    if (nul == nullptr) return std::nullopt;
    std::string text(Bytes.data(), static_cast<const char*>(nul));
    // Text that already reads as UTF-8 is kept unchanged, so plain ASCII is never converted;
    // anything else is taken as cp932.
    if (!IsValidUtf8(text)) text = Cp932ToUtf8(text);
    return text;
  }
};

// Casts the looked-up address to the entry's function type, so Fn must match the module's
// declaration. Gives null when the entry is absent. It serves both PluginSlot and ModuleEntries,
// since each has Entry by plain name.
template <typename Fn, typename Module>
Fn EntryAs(const Module& module, std::string_view name) {
  return reinterpret_cast<Fn>(module.Entry(name));
}

std::string ModuleFile(const PluginSlot& slot) { return PluginFileName(slot.Name); }

// What an adapter keeps of its module: the entries, not the slot, which may
// move while the table is sorted out.
struct ModuleEntries {
  // Copies the file name and the entry map, so the adapter never refers to the slot again after
  // construction.
  explicit ModuleEntries(const PluginSlot& slot)
      : File(ModuleFile(slot)), Entries(slot.Entries) {}
  void* Entry(std::string_view plainName) const {
    const auto it = Entries.find(plainName);
    return it == Entries.end() ? nullptr : it->second;
  }
  std::string File;
  std::map<std::string, void*, std::less<>> Entries;
};

// True for a count of zero.
bool AllFinite(const double* values, size_t count) {
  return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}
bool AllFinite(const float* values, size_t count) {
  return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

// ---- records between the module's C side and the program's

VsTool ToModuleTool(const PluginTool& tool) {
  // Starts from a zeroed struct filled with the program's current values, so the module sees the
  // tool as it stands and may change only some fields.
  VsTool t{};
  const ToolRecord& r = tool.Tool;
  t.kind = r.Kind;
  t.diameter = r.Diameter;
  t.cornerRadius = r.CornerRadius;
  t.lowerCornerRadius = r.LowerCornerRadius;
  t.cornerCentreRadius = r.CornerCentreRadius;
  t.tipHeight = r.TipHeight;
  t.bottomAngle = r.BottomAngle;
  t.taperAngle = r.TaperAngle;
  t.taperWidth = r.TaperWidth;
  t.bladeWidth = r.BladeWidth;
  t.neckDiameter = r.NeckDiameter;
  t.cuttingLength = r.CuttingLength;
  t.extraRadii[0] = tool.ExtraRadii[0];
  t.extraRadii[1] = tool.ExtraRadii[1];
  for (size_t i = 0; i < 3; ++i) t.shapeValues[i] = tool.ShapeValues[i];
  t.magazineOrder = tool.MagazineOrder;
  return t;
}

// False (tool unchanged) when a number is not finite.
bool FromModuleTool(const VsTool& t, PluginTool& tool) {
  // Every float is checked before any field is written, so a refused tool leaves the record
  // exactly as it was. kind and magazineOrder are integers and are taken without a check.
  const float floats[] = {t.diameter,    t.cornerRadius, t.lowerCornerRadius, t.cornerCentreRadius,
                          t.tipHeight,   t.bottomAngle,  t.taperAngle,        t.taperWidth,
                          t.bladeWidth,  t.neckDiameter, t.cuttingLength};
  if (!AllFinite(floats, std::size(floats)) || !AllFinite(t.extraRadii, 2) ||
      !AllFinite(t.shapeValues, 3))
    return false;
  ToolRecord& r = tool.Tool;
  r.Kind = t.kind;
  r.Diameter = t.diameter;
  r.CornerRadius = t.cornerRadius;
  r.LowerCornerRadius = t.lowerCornerRadius;
  r.CornerCentreRadius = t.cornerCentreRadius;
  r.TipHeight = t.tipHeight;
  r.BottomAngle = t.bottomAngle;
  r.TaperAngle = t.taperAngle;
  r.TaperWidth = t.taperWidth;
  r.BladeWidth = t.bladeWidth;
  r.NeckDiameter = t.neckDiameter;
  r.CuttingLength = t.cuttingLength;
  tool.ExtraRadii = {t.extraRadii[0], t.extraRadii[1]};
  tool.ShapeValues = {t.shapeValues[0], t.shapeValues[1], t.shapeValues[2]};
  tool.MagazineOrder = t.magazineOrder;
  return true;
}

VsToolLength ToModuleLength(const PluginToolLength& length) {
  VsToolLength l{};
  const ToolShankRecord& s = length.Shank;
  l.kind = s.Kind;
  l.protrusionLength = s.ProtrusionLength;
  l.neckLength = s.NeckLength;
  l.transitionLength = s.TransitionLength;
  l.neckAngle = s.NeckAngle;
  l.shankAngle = s.ShankAngle;
  l.shankDiameter = s.ShankDiameter;
  l.neckDiameter = s.NeckDiameter;
  l.value = length.Value;
  l.extra[0] = length.Extra[0];
  l.extra[1] = length.Extra[1];
  return l;
}

// As with the tool: all ten floats are checked first, and nothing is written unless they all pass.
bool FromModuleLength(const VsToolLength& l, PluginToolLength& length) {
  const float floats[] = {l.protrusionLength, l.neckLength,    l.transitionLength, l.neckAngle,
                          l.shankAngle,       l.shankDiameter, l.neckDiameter,     l.value,
                          l.extra[0],         l.extra[1]};
  if (!AllFinite(floats, std::size(floats))) return false;
  ToolShankRecord& s = length.Shank;
  s.Kind = l.kind;
  s.ProtrusionLength = l.protrusionLength;
  s.NeckLength = l.neckLength;
  s.TransitionLength = l.transitionLength;
  s.NeckAngle = l.neckAngle;
  s.ShankAngle = l.shankAngle;
  s.ShankDiameter = l.shankDiameter;
  s.NeckDiameter = l.neckDiameter;
  length.Value = l.value;
  length.Extra = {l.extra[0], l.extra[1]};
  return true;
}

// stepCount comes from HeldSteps, while the step arrays are copied whole; the diameter array holds
// one entry more than the length array.
VsArbor ToModuleArbor(const ArborRecord& arbor) {
  VsArbor a{};
  a.form = arbor.Form;
  a.stepCount = arbor.HeldSteps();
  std::copy(arbor.StepDiameter.begin(), arbor.StepDiameter.end(), a.stepDiameter);
  std::copy(arbor.StepLength.begin(), arbor.StepLength.end(), a.stepLength);
  std::copy(arbor.StepFlag.begin(), arbor.StepFlag.end(), a.stepFlag);
  return a;
}

bool FromModuleArbor(const VsArbor& a, ArborRecord& arbor) {
  // Taken only when stepCount lies in 0..kMaxArborSteps, form lies between kArborPairs and
  // kArborTriples, and every diameter and length is finite. Flags are not checked. Present is
  // derived from the count: 0 steps means no holder.
  if (a.stepCount < 0 || a.stepCount > kMaxArborSteps || a.form < kArborPairs ||
      a.form > kArborTriples || !AllFinite(a.stepDiameter, kMaxArborSteps + 1) ||
      !AllFinite(a.stepLength, kMaxArborSteps))
    return false;
  arbor.Present = a.stepCount > 0 ? 1 : 0;
  arbor.Form = a.form;
  arbor.StepCount = a.stepCount;
  std::copy(a.stepDiameter, a.stepDiameter + kMaxArborSteps + 1, arbor.StepDiameter.begin());
  std::copy(a.stepLength, a.stepLength + kMaxArborSteps, arbor.StepLength.begin());
  std::copy(a.stepFlag, a.stepFlag + kMaxArborSteps, arbor.StepFlag.begin());
  return true;
}

// ---- the adapters

class ReadAdapter final : public PluginAdapter, public ReadModule {
 public:
  ReadAdapter(const PluginSlot& slot, Host& host) : slot_(slot), host_(host) {}

  // An entry the switch does not name maps to "", which no module entry has, so Has is false for
  // it.
  bool Has(ReadPluginEntry entry) const override { return slot_.Entry(NameOf(entry)) != nullptr; }

  // count starts at -1, so a module that never writes it is refused as negative. The answer is
  // nullopt when the entry is absent or refused.
  std::optional<uint64_t> TotalBlocks(std::string_view programPath) override {
    auto fn = EntryAs<VsReadTotalBlock>(slot_, "VSREADTOTALBLOCK");
    if (fn == nullptr) return std::nullopt;
    int64_t count = -1;
    fn(std::string(programPath).c_str(), &count);
    if (count < 0) {
      Refused("a negative count of records (" + std::to_string(count) + ")");
      return std::nullopt;
    }
    return static_cast<uint64_t>(count);
  }
  void Open(std::string_view programPath) override {
    // The std::string copy gives the module a NUL-terminated path, which a string_view does not
    // guarantee.
    if (auto fn = EntryAs<VsReadOpen>(slot_, "VSREADOPEN")) fn(std::string(programPath).c_str());
  }
  void ReadTool(PluginTool& tool) override {
    auto fn = EntryAs<VsReadTool>(slot_, "VSREADTOOL");
    if (fn == nullptr) return;
    VsTool t = ToModuleTool(tool);
    TextBuffer<VS_TOOL_NAME_BYTES> name;
    fn(&t, name.Data());
    TakeTool(t, name, tool);
  }
  void ReadToolLength(PluginToolLength& length) override {
    auto fn = EntryAs<VsReadToolLen>(slot_, "VSREADTOOLLEN");
    if (fn == nullptr) return;
    VsToolLength l = ToModuleLength(length);
    fn(&l);
    if (!FromModuleLength(l, length)) Refused("a tool length that is not a number");
  }
  void ReadArbor(ArborRecord& arbor) override {
    auto fn = EntryAs<VsReadArbor>(slot_, "VSREADARBOR");
    if (fn == nullptr) return;
    VsArbor a = ToModuleArbor(arbor);
    fn(&a);
    if (!FromModuleArbor(a, arbor)) Refused("a holder out of range");
  }
  void ReadStartPoint(AxisPosition& start) override {
    auto fn = EntryAs<VsReadStartPoint>(slot_, "VSREADSTARTPOINT");
    if (fn == nullptr) return;
    // The module gets the current start point; the five axes are written back only when all of
    // them come back finite.
    double values[5] = {start[0], start[1], start[2], start[3], start[4]};
    fn(values);
    if (!AllFinite(values, 5)) {
      Refused("a start point that is not a number");
      return;
    }
    for (size_t i = 0; i < 5; ++i) start[i] = values[i];
  }
  int32_t ReadPath(PluginPathRecord& record) override { return Next("VSREADPATH", record, false); }
  int32_t ReadPathIjk(PluginPathRecord& record) override {
    return Next("VSREADPATHIJK", record, true);
  }
  void Close() override {
    if (auto fn = EntryAs<VsReadClose>(slot_, "VSREADCLOSE")) fn();
  }
  std::string ModuleName() const override { return slot_.File; }

 private:
  // Each case maps to the plain entry name, which is the key the slot's table uses whatever form
  // the module exports.
  static std::string_view NameOf(ReadPluginEntry entry) {
    switch (entry) {
      case ReadPluginEntry::kTotalBlock: return "VSREADTOTALBLOCK";
      case ReadPluginEntry::kOpen: return "VSREADOPEN";
      case ReadPluginEntry::kTool: return "VSREADTOOL";
      case ReadPluginEntry::kToolLength: return "VSREADTOOLLEN";
      case ReadPluginEntry::kArbor: return "VSREADARBOR";
      case ReadPluginEntry::kStartPoint: return "VSREADSTARTPOINT";
      case ReadPluginEntry::kPath: return "VSREADPATH";
      case ReadPluginEntry::kPathIjk: return "VSREADPATHIJK";
      case ReadPluginEntry::kClose: return "VSREADCLOSE";
    }
    return "";
  }

  void TakeTool(const VsTool& t, const TextBuffer<VS_TOOL_NAME_BYTES>& name, PluginTool& tool) {
    const std::optional<std::string> text = name.Take();
    // The name is tested first; when it lacks its end, the numbers are never converted, and in
    // either refusal the tool keeps its old values and name.
    if (!text || !FromModuleTool(t, tool)) {
      Refused(!text ? "a tool name without its end" : "a tool that is not a number");
      return;
    }
    tool.Name = *text;
  }

  // Delivered is cleared before anything else, so the caller sees 0 whenever no record is taken,
  // including when the entry is absent. When the module delivers nothing, its own result is passed
  // back. A refused record returns 0 and keeps only its line number.
  int32_t Next(std::string_view entry, PluginPathRecord& record, bool ijk) {
    using Fn = int32_t (*)(VsPathRecord*);
    auto fn = EntryAs<Fn>(slot_, entry);
    record.Delivered = 0;
    if (fn == nullptr) return 0;
    VsPathRecord r{};
    // The caller's Kind goes in to the module; an IJK read replaces the kind that comes back with
    // kPluginIjkRecordKind.
    r.kind = record.Kind;
    const int32_t result = fn(&r);
    record.Refused = 0;
    if (r.delivered == 0) return result;
    if (!std::isfinite(r.feed) || !AllFinite(r.end, 5) || !AllFinite(r.centre, 3) ||
        !AllFinite(r.toolAxis, 3)) {
      // A move to nowhere is not cut: the program is refused there.
      Refused("a path record that is not a number at line " + std::to_string(r.lineNumber));
      // Refused and LineNumber let the caller say where the program stopped being taken.
      record.Refused = 1;
      record.LineNumber = r.lineNumber;
      return 0;
    }
    // All fields are written only after every coordinate passed, so a refused record leaves End,
    // Centre and ToolAxis as they were.
    record.LineNumber = r.lineNumber;
    record.Type = r.type;
    record.Kind = ijk ? kPluginIjkRecordKind : r.kind;
    record.Feed = r.feed;
    for (size_t i = 0; i < 5; ++i) record.End[i] = r.end[i];
    record.Centre = Vec3{r.centre[0], r.centre[1], r.centre[2]};
    record.ToolAxis = Vec3{r.toolAxis[0], r.toolAxis[1], r.toolAxis[2]};
    record.Delivered = 1;
    return result;
  }

  void Refused(const std::string& what) {
    host_.Log(slot_.File + " handed back " + what + "; refused.");
  }

  // A copy of the entries, not a reference, so moving or dropping slots cannot leave the adapter
  // pointing at a moved slot.
  const ModuleEntries slot_;
  Host& host_;
};

class CommentAdapter final : public PluginAdapter, public CommentPlugin {
 public:
  CommentAdapter(const PluginSlot& slot, Host& host) : slot_(slot), host_(host) {}

  bool Has(CommentPluginEntry entry) const override {
    return slot_.Entry(NameOf(entry)) != nullptr;
  }
  // source picks the F variant for text from a file. status is in and out: the module gets the
  // caller's value, and a positive state means it defined a tool. Only then are the name and the
  // numbers taken; a refusal sets status to 0. An absent entry leaves both tool and status
  // untouched.
  void DefineTool(CommentPluginSource source, std::string_view text, PluginTool& tool,
                  int32_t& status) override {
    auto fn = EntryAs<VsNcComTool>(
        slot_, source == CommentPluginSource::kFile ? "VSNCCOMTOOLF" : "VSNCCOMTOOL");
    if (fn == nullptr) return;
    VsTool t = ToModuleTool(tool);
    TextBuffer<VS_TOOL_NAME_BYTES> name;
    int32_t state = status;
    fn(std::string(text).c_str(), &t, name.Data(), &state);
    // The name is read even when state is not positive; it is used only when state is positive.
    const std::optional<std::string> taken = name.Take();
    if (state > 0 && (!taken || !FromModuleTool(t, tool))) {
      Refused("a tool that is not a number or a name without its end");
      status = 0;
      return;
    }
    if (state > 0) tool.Name = *taken;
    status = state;
  }
  void DefineToolLength(CommentPluginSource source, std::string_view text,
                        PluginToolLength& length, int32_t& status) override {
    auto fn = EntryAs<VsNcComToolLen>(
        slot_, source == CommentPluginSource::kFile ? "VSNCCOMTOOLLENF" : "VSNCCOMTOOLLEN");
    if (fn == nullptr) return;
    VsToolLength l = ToModuleLength(length);
    int32_t state = status;
    fn(std::string(text).c_str(), &l, &state);
    // A state of 0 or less is handed back as the module gave it, and the length is left unchanged.
    if (state > 0 && !FromModuleLength(l, length)) {
      Refused("a tool length that is not a number");
      state = 0;
    }
    status = state;
  }
  void DefineArbor(CommentPluginSource source, std::string_view text, ArborRecord& arbor,
                   int32_t& status) override {
    auto fn = EntryAs<VsNcComArbor>(
        slot_, source == CommentPluginSource::kFile ? "VSNCCOMARBORF" : "VSNCCOMARBOR");
    if (fn == nullptr) return;
    VsArbor a = ToModuleArbor(arbor);
    int32_t state = status;
    fn(std::string(text).c_str(), &a, &state);
    // A holder out of range turns a positive state into 0, so the caller treats it as not defined.
    if (state > 0 && !FromModuleArbor(a, arbor)) {
      Refused("a holder out of range");
      state = 0;
    }
    status = state;
  }

 private:
  static std::string_view NameOf(CommentPluginEntry entry) {
    switch (entry) {
      case CommentPluginEntry::kTool: return "VSNCCOMTOOL";
      case CommentPluginEntry::kToolFile: return "VSNCCOMTOOLF";
      case CommentPluginEntry::kToolLength: return "VSNCCOMTOOLLEN";
      case CommentPluginEntry::kToolLengthFile: return "VSNCCOMTOOLLENF";
      case CommentPluginEntry::kArbor: return "VSNCCOMARBOR";
      case CommentPluginEntry::kArborFile: return "VSNCCOMARBORF";
    }
    return "";
  }
  void Refused(const std::string& what) {
    host_.Log(slot_.File + " handed back " + what + "; refused.");
  }

  const ModuleEntries slot_;
  Host& host_;
};

class LoadAdapter final : public PluginAdapter, public LoadModule {
 public:
  explicit LoadAdapter(const PluginSlot& slot) : slot_(slot) {}

  // Two calls: GETWORKSIZE reports the triangle count, then LOADWORK fills a buffer of exactly
  // that count. A result of 0 from either call is a refusal, and why then holds the reason.
  std::optional<std::vector<ModuleFacet>> ReadWork(std::string_view path,
                                                   std::string& why) override {
    auto size = EntryAs<VsLoadGetWorkSize>(slot_, "VSLOADGETWORKSIZE");
    auto load = EntryAs<VsLoadLoadWork>(slot_, "VSLOADLOADWORK");
    if (size == nullptr || load == nullptr) {
      why = slot_.File + " cannot read models";
      return std::nullopt;
    }
    const std::string name(path);
    int64_t count = 0;
    int32_t result = 0;
    size(name.c_str(), &count, &result);
    if (result == 0) {
      why = slot_.File + " refused the file";
      return std::nullopt;
    }
    // Example: a count of 0, or one above VS_MAX_WORK_FACETS, is refused before any memory is
    // asked for.
    if (count < 1 || count > VS_MAX_WORK_FACETS) {
      why = slot_.File + " handed back " + std::to_string(count) + " triangles (1 to " +
            std::to_string(VS_MAX_WORK_FACETS) + " are taken)";
      return std::nullopt;
    }
    // A count the memory cannot hold is refused, not the program's end.
    std::vector<VsFacet> facets;
    std::vector<ModuleFacet> taken;
    try {
      facets.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      why = "not enough memory for " + std::to_string(count) + " triangles of " + slot_.File;
      return std::nullopt;
    }
    // Reset so that a module which never writes result counts as refusing.
    result = 0;
    // count is passed with the buffer, so the module knows how many triangles it may write.
    load(name.c_str(), facets.data(), count, &result);
    if (result == 0) {
      why = slot_.File + " refused the file";
      return std::nullopt;
    }
    try {
      taken.resize(facets.size());
    } catch (const std::bad_alloc&) {
      why = "not enough memory for " + std::to_string(count) + " triangles of " + slot_.File;
      return std::nullopt;
    }
    for (size_t i = 0; i < facets.size(); ++i) {
      // Each triangle's nine coordinates are read as one run starting at its first corner. A
      // single coordinate that is not finite refuses the whole model, and the error counts
      // triangles from 1.
      if (!AllFinite(&facets[i].vertex[0][0], 9)) {
        why = slot_.File + " handed back a corner that is not a number (triangle " +
              std::to_string(i + 1) + ")";
        return std::nullopt;
      }
      for (size_t v = 0; v < 3; ++v)
        taken[i][v] = {facets[i].vertex[v][0], facets[i].vertex[v][1], facets[i].vertex[v][2]};
    }
    return taken;
  }

 private:
  const ModuleEntries slot_;
};

// The offsets as the sync module sees them: numbers 1-999 from index 0.
struct SyncOffsets {
  // In the order D geometry, D wear, H geometry, H wear; Work holds five axes for each work
  // offset.
  std::array<std::array<float, VS_OFFSET_NUMBERS>, 4> Tables{};
  double Work[VS_WORK_OFFSETS][5]{};

  // The program's vectors are indexed by offset number, with element 0 unused, while the module's
  // index 0 is number 1. Example: DGeometry[5] becomes Tables[0][4]. Copying stops at the shorter
  // side, and the rest stays zero.
  explicit SyncOffsets(const OffsetMemory& m) {
    const std::vector<float>* from[] = {&m.DGeometry, &m.DWear, &m.HGeometry, &m.HWear};
    for (size_t t = 0; t < 4; ++t)
      for (size_t i = 0; i < VS_OFFSET_NUMBERS && i + 1 < from[t]->size(); ++i)
        Tables[t][i] = (*from[t])[i + 1];
    for (size_t w = 0; w < VS_WORK_OFFSETS && w < m.WorkOffsets.size(); ++w)
      for (size_t a = 0; a < 5; ++a) Work[w][a] = m.WorkOffsets[w][a];
  }
  bool Finite() const {
    for (const auto& table : Tables)
      if (!AllFinite(table.data(), table.size())) return false;
    return AllFinite(&Work[0][0], VS_WORK_OFFSETS * 5);
  }
  // The same mapping in reverse, written only where both sides have room, so the program's vectors
  // are never resized.
  void Into(OffsetMemory& m) const {
    std::vector<float>* to[] = {&m.DGeometry, &m.DWear, &m.HGeometry, &m.HWear};
    for (size_t t = 0; t < 4; ++t)
      for (size_t i = 0; i < VS_OFFSET_NUMBERS && i + 1 < to[t]->size(); ++i)
        (*to[t])[i + 1] = Tables[t][i];
    for (size_t w = 0; w < VS_WORK_OFFSETS && w < m.WorkOffsets.size(); ++w)
      for (size_t a = 0; a < 5; ++a) m.WorkOffsets[w][a] = Work[w][a];
  }
};

class SyncAdapter final : public PluginAdapter, public SyncModule {
 public:
  SyncAdapter(const PluginSlot& slot, Host& host) : slot_(slot), host_(host) {}

  bool Has(SyncEntry entry) const override {
    switch (entry) {
      case SyncEntry::kGetName: return slot_.Entry("VSSYNCGETNAME") != nullptr;
      case SyncEntry::kGet: return slot_.Entry("VSSYNCGET") != nullptr;
      case SyncEntry::kPut: return slot_.Entry("VSSYNCPUT") != nullptr;
    }
    return false;
  }
  int32_t AskName(std::string_view machineName) override {
    auto fn = EntryAs<VsSyncGetName>(slot_, "VSSYNCGETNAME");
    if (fn == nullptr) return 0;
    // The machine's name as the module's buffer holds it: cut to fit.
    std::array<char, VS_MACHINE_NAME_BYTES> name{};
    std::memcpy(name.data(), machineName.data(),
                std::min(machineName.size(), name.size() - 1));
    // Starts at 0, so a module that does not answer is taken as not serving this machine.
    int32_t serves = 0;
    fn(name.data(), &serves);
    return serves;
  }
  std::optional<int32_t> Get(OffsetMemory& offsets) override {
    auto fn = EntryAs<VsSyncGet>(slot_, "VSSYNCGET");
    if (fn == nullptr) return std::nullopt;
    // The module writes into a copy; only a finite whole is taken.
    auto copy = std::make_unique<SyncOffsets>(offsets);
    int32_t result = 0;
    fn(copy->Tables[0].data(), copy->Tables[1].data(), copy->Tables[2].data(),
       copy->Tables[3].data(), copy->Work, &result);
    if (!copy->Finite()) {
      host_.Log(slot_.File + " handed back offsets that are not numbers; refused.");
      return std::nullopt;
    }
    copy->Into(offsets);
    return result;
  }
  int32_t Put(const OffsetMemory& offsets) override {
    auto fn = EntryAs<VsSyncPut>(slot_, "VSSYNCPUT");
    if (fn == nullptr) return 0;
    // The module gets a copy, so anything it writes into the tables is discarded.
    auto copy = std::make_unique<SyncOffsets>(offsets);
    int32_t result = 0;
    fn(copy->Tables[0].data(), copy->Tables[1].data(), copy->Tables[2].data(),
       copy->Tables[3].data(), copy->Work, &result);
    return result;
  }

 private:
  const ModuleEntries slot_;
  Host& host_;
};

// ---- loading

// Looks the family's entries up in a module that loaded: the form decided
// by the first key group; true when every key group has an entry and every
// entry found is a function. Otherwise why says what the module lacks.
bool ResolveEntries(PluginSlot& slot, const FamilySpec& spec, std::string& why) {
  // "" is tried before "_", so a module exporting the first key group in both forms gets the plain
  // form. Entries are then stored under their plain names, whatever the prefix.
  std::optional<std::string> prefix;
  for (const char* form : {"", "_"}) {
    for (const std::string& name : spec.KeyGroups.front()) {
      if (slot.Handle.Entry(form + name) != nullptr) {
        prefix = form;
        break;
      }
    }
    if (prefix) break;
  }
  if (!prefix) {
    why = "has no " + spec.KeyGroups.front().front();
    return false;
  }
  slot.Prefix = *prefix;
  for (const std::string& name : spec.EntryNames) {
    void* entry = slot.Handle.Entry(slot.Prefix + name);
    // An absent entry is skipped here; whether the module may still be taken is decided by the key
    // groups below.
    if (entry == nullptr) continue;
    // A variable named as an entry would be jumped into when called.
    if (!SharedModule::IsFunction(entry)) {
      why = "has " + slot.Prefix + name + ", which is no function";
      return false;
    }
    slot.Entries[name] = entry;
  }
  // The groups are checked through the slot's table by plain name, so only entries that resolved
  // as functions count.
  for (const auto& group : spec.KeyGroups) {
    const bool any = std::any_of(group.begin(), group.end(),
                                 [&](const std::string& name) { return slot.Entry(name); });
    if (!any) {
      why = "has no " + group.front();
      return false;
    }
  }
  return true;
}

// The family's slots are rebuilt from nothing. A file that does not exist is skipped without a log
// line; one that fails to open or resolve is logged and skipped. Slots fill in the order of the
// names, so with only vsread and vsread2 present they take slots 0 and 1.
void LoadFamily(std::vector<PluginSlot>& slots, const FamilySpec& spec, const std::string& folder,
                Host& host) {
  slots.clear();
  for (const std::string& name : spec.Names) {
    if (slots.size() >= spec.SlotCount) break;
    const std::string file = folder + PluginFileName(name);
    std::error_code ignored;
    // The error_code overload keeps a file system error from throwing; such a file counts as
    // absent.
    if (!std::filesystem::exists(file, ignored)) continue;
    PluginSlot slot;
    slot.Name = name;
    std::string error;
    if (!slot.Handle.Open(file, &error)) {
      host.Log(PluginFileName(name) + " could not be loaded (" + error + "); it is ignored.");
      continue;
    }
    std::string why;
    if (!ResolveEntries(slot, spec, why)) {
      host.Log(PluginFileName(name) + " " + why + "; it is ignored.");
      continue;  // the handle goes with the slot
    }
    slots.push_back(std::move(slot));
  }
}

// SUFFIX of a read, load or save module; false (logged) when refused.
bool TakeSuffix(PluginSlot& slot, std::string_view entry, Host& host) {
  using Fn = void (*)(char*);
  // The key groups ensure the SUFFIX entry is present in any slot that reaches here.
  auto fn = EntryAs<Fn>(slot, entry);
  if (fn == nullptr) return false;
  TextBuffer<VS_SUFFIX_BYTES> suffix;
  fn(suffix.Data());
  const std::optional<std::string> text = suffix.Take();
  // An ending that is empty and one without a terminator within VS_SUFFIX_BYTES are both refused,
  // and the log line names which of the two it was.
  if (!text || text->empty()) {
    host.Log(ModuleFile(slot) + ": its file ending is " +
             (text ? "empty" : "longer than " + std::to_string(VS_SUFFIX_BYTES - 1) + " bytes") +
             "; the module is ignored.");
    return false;
  }
  slot.Suffix = *text;
  return true;
}

void TakePathColours(PluginSlot& slot, Host& host) {
  auto fn = EntryAs<VsReadPathColor>(slot, "VSREADPATHCOLOR");
  if (fn == nullptr) return;
  int32_t count = 0;
  // Zeroed, and 16 entries longer than the most the count may claim.
  std::array<VsColour, VS_PATH_COLOURS + 16> colours{};
  fn(&count, colours.data());
  // A count outside 0..VS_PATH_COLOURS leaves PathColours as it was, and the module stays loaded.
  if (count < 0 || count > VS_PATH_COLOURS) {
    host.Log(ModuleFile(slot) + " handed back " + std::to_string(count) +
             " path colours; refused, its paths take the usual colours.");
    return;
  }
  slot.PathColours.assign(colours.begin(), colours.begin() + count);
}

// Drops the slots that failed: their handles go with them.
void DropIf(std::vector<PluginSlot>& slots, const std::vector<bool>& drop) {
  // drop must have one flag per slot; the kept slots are moved, so their order is preserved.
  std::vector<PluginSlot> kept;
  for (size_t i = 0; i < slots.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(slots[i]));
  slots = std::move(kept);
}

// Path colours are asked for only from read modules whose ending was accepted.
void TakeSuffixes(std::vector<PluginSlot>& slots, std::string_view entry, bool colours,
                  Host& host) {
  std::vector<bool> drop(slots.size(), false);
  for (size_t i = 0; i < slots.size(); ++i) {
    drop[i] = !TakeSuffix(slots[i], entry, host);
    if (!drop[i] && colours) TakePathColours(slots[i], host);
  }
  DropIf(slots, drop);
}

// INIT: a module without it counts as accepted.
bool Initialised(const PluginSlot& slot, std::string_view entry, Host& host) {
  // Every family's INIT is called through the read family's INIT type, so they must share one
  // signature. result starts at 1, so a module that writes nothing counts as accepting.
  auto fn = EntryAs<VsReadInit>(slot, entry);
  if (fn == nullptr) return true;
  int32_t result = 1;
  fn(&result);
  if (result == 0) host.Log(ModuleFile(slot) + " declined to start (INIT 0); it is let go.");
  return result != 0;
}

// KIND or MENUITEM into the display name; false (logged) when refused.
bool TakeDisplayName(PluginSlot& slot, std::string_view entry, int32_t englishMode, Host& host) {
  auto fn = EntryAs<VsReadKind>(slot, entry);
  // An absent entry, or the empty name passed for the comment family, leaves DisplayName as it is
  // and accepts the module.
  if (fn == nullptr) return true;
  TextBuffer<VS_NAME_BYTES> name;
  const VsEnglishMode english = englishMode;
  fn(&english, name.Data());
  const std::optional<std::string> text = name.Take();
  if (!text) {
    host.Log(ModuleFile(slot) + ": its name is longer than " +
             std::to_string(VS_NAME_BYTES - 1) + " bytes; the module is let go.");
    return false;
  }
  slot.DisplayName = *text;
  return true;
}

void InsertItem(MenuModel& menu, size_t bar, size_t position, MenuItem item) {
  // A bar that does not exist is ignored, and a position past the end appends the item.
  if (bar >= menu.Bar.size()) return;
  std::vector<MenuItem>& items = menu.Bar[bar].Items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(position, items.size())),
               std::move(item));
}

// INIT, then KIND or MENUITEM, of each module of a family; the failed ones
// are let go.
void InitFamily(std::vector<PluginSlot>& slots, std::string_view init, std::string_view name,
                int32_t englishMode, Host& host) {
  // The || stops at a declined INIT, so such a module is never asked for its name.
  std::vector<bool> drop(slots.size(), false);
  for (size_t i = 0; i < slots.size(); ++i)
    drop[i] = !Initialised(slots[i], init, host) ||
              !TakeDisplayName(slots[i], name, englishMode, host);
  DropIf(slots, drop);
}

// The load modules' slots in the links, each with an adapter of its own.
void LinkLoadModules(std::vector<PluginSlot>& load, ModuleLinks& links) {
  // Every link is reset first, so links beyond the module count stay empty. The slot owns the
  // adapter, and the link holds only its address.
  for (size_t i = 0; i < links.Load.size(); ++i) {
    links.Load[i] = LoadModuleSlot{};
    if (i >= load.size()) continue;
    auto adapter = std::make_unique<LoadAdapter>(load[i]);
    links.Load[i] = {adapter.get(), load[i].Suffix, load[i].DisplayName};
    load[i].Adapter = std::move(adapter);
  }
}

void CallFree(const std::vector<PluginSlot>& slots, std::string_view entry) {
  using Fn = void (*)();
  for (const PluginSlot& slot : slots)
    if (auto fn = EntryAs<Fn>(slot, entry)) fn();
}

}  // namespace

// Looks an entry up by plain name, without the prefix; the result is null when the module lacks
// it.
void* PluginSlot::Entry(std::string_view plainName) const {
  const auto it = Entries.find(plainName);
  return it == Entries.end() ? nullptr : it->second;
}

PluginTable::PluginTable() = default;
PluginTable::~PluginTable() = default;

int32_t PluginTable::Count(PluginFamily family) const {
  return static_cast<int32_t>(Slots(family).size());
}

// Only the first editor slot is read. An absent entry stays null, and with no editor module every
// entry is left as default-constructed.
EditorPluginEntries PluginTable::Editor() const {
  EditorPluginEntries e;
  const std::vector<PluginSlot>& slots = Slots(PluginFamily::kEditor);
  if (slots.empty()) return e;
  const PluginSlot& s = slots.front();
  e.FindWindow = s.Entry("VSEDITORFINDWINDOW");
  e.ExecProgram = s.Entry("VSEDITOREXECPROGRAM");
  e.ExecOption = s.Entry("VSEDITOREXECOPTION");
  e.Top = s.Entry("VSEDITORTOP");
  e.Down = s.Entry("VSEDITORDOWN");
  e.Down2 = s.Entry("VSEDITORDOWN2");
  e.Jump = s.Entry("VSEDITORJUMP");
  e.Jump2 = s.Entry("VSEDITORJUMP2");
  e.Exit = s.Entry("VSEDITOREXIT");
  return e;
}

// The file name of a module's base name, e.g. "vsread" becomes "vsread.so".
std::string PluginFileName(std::string_view name) { return std::string(name) + ".so"; }

// Only the modules that survive the ending checks are logged as loaded. The sync adapter is linked
// here, before its INIT; AddPluginMenuItems may take it away again.
void LoadPluginModules(PluginTable& table, const std::string& folder, ModuleLinks& links,
                       Host& host) {
  const auto& specs = FamilySpecs();
  for (size_t f = 0; f < kPluginFamilies; ++f)
    LoadFamily(table.Slots(static_cast<PluginFamily>(f)), specs[f], folder, host);
  TakeSuffixes(table.Slots(PluginFamily::kRead), "VSREADSUFFIX", true, host);
  TakeSuffixes(table.Slots(PluginFamily::kLoad), "VSLOADSUFFIX", false, host);
  TakeSuffixes(table.Slots(PluginFamily::kSave), "VSSAVESUFFIX", false, host);
  for (size_t f = 0; f < kPluginFamilies; ++f)
    for (const PluginSlot& slot : table.Slots(static_cast<PluginFamily>(f)))
      host.Log(PluginFileName(slot.Name) + " loaded" +
               (slot.Prefix.empty() ? "." : " (entries with a leading \"_\")."));
  // The command line names workpiece files of the load modules' formats.
  LinkLoadModules(table.Slots(PluginFamily::kLoad), links);
  std::vector<PluginSlot>& sync = table.Slots(PluginFamily::kSync);
  if (!sync.empty()) {
    auto adapter = std::make_unique<SyncAdapter>(sync.front(), host);
    links.Sync = adapter.get();
    sync.front().Adapter = std::move(adapter);
  }
}

void AddPluginMenuItems(PluginTable& table, ModuleLinks& links, MenuModel& menu,
                        int32_t englishMode, Host& host) {
  const bool en = englishMode != 0;
  // Read modules: the NC reader's and the NC file dialog's.
  std::vector<PluginSlot>& read = table.Slots(PluginFamily::kRead);
  // The read adapters are built only after INIT and naming, so a module let go never gets a link;
  // links past the count are reset.
  InitFamily(read, "VSREADINIT", "VSREADKIND", englishMode, host);
  for (size_t i = 0; i < links.Read.size(); ++i) {
    links.Read[i] = ReadModuleSlot{};
    if (i >= read.size()) continue;
    auto adapter = std::make_unique<ReadAdapter>(read[i], host);
    links.Read[i] = {adapter.get(), read[i].Suffix, read[i].DisplayName, read[i].PathColours};
    read[i].Adapter = std::move(adapter);
  }

  // Simulation modules: an item each in the third menu, F8 and F9 the
  // first two.
  std::vector<PluginSlot>& sim = table.Slots(PluginFamily::kSimulation);
  InitFamily(sim, "VSSIMINIT", "VSSIMMENUITEM", englishMode, host);
  links.Simulation = {};
  // Simulation items go in bar 2 from position 6, and Simulation[i] marks slot i as present.
  // Example: the first module's item lands at position 6, its text followed by " or F8".
  for (size_t i = 0; i < sim.size(); ++i) {
    MenuItem item;
    item.Id = SimPluginCommand(static_cast<int32_t>(i));
    item.Text = sim[i].DisplayName;
    if (i == 0) item.Text += en ? " or F8" : " or F8キー";
    if (i == 1) item.Text += en ? " or F9" : " or F9キー";
    item.Enabled = false;
    InsertItem(menu, 2, 6 + i, std::move(item));
    links.Simulation[i] = 1;
  }

  // Load modules: linked again without those INIT let go, with their names.
  std::vector<PluginSlot>& load = table.Slots(PluginFamily::kLoad);
  // Relinked because InitFamily may have dropped or moved slots, and the earlier links were built
  // before the modules had display names.
  InitFamily(load, "VSLOADINIT", "VSLOADKIND", englishMode, host);
  LinkLoadModules(load, links);

  // Modify modules: an item each in the workpiece menu.
  std::vector<PluginSlot>& mod = table.Slots(PluginFamily::kModify);
  InitFamily(mod, "VSMODINIT", "VSMODMENUITEM", englishMode, host);
  for (size_t i = 0; i < mod.size(); ++i) {
    MenuItem item;
    // Command ids follow on from kFirstModifierPlugin, one per module in slot order, and the items
    // sit in bar 1 from position 12.
    item.Id = CommandIdOf(CommandNumber(CommandId::kFirstModifierPlugin) + static_cast<int32_t>(i));
    item.Text = mod[i].DisplayName;
    item.Enabled = false;
    InsertItem(menu, 1, 12 + i, std::move(item));
  }

  // Save modules are only initialised and named here; no link or menu item is made for them.
  InitFamily(table.Slots(PluginFamily::kSave), "VSSAVEINIT", "VSSAVEKIND", englishMode, host);

  // The NC comment module: its switch at the top of the fourth menu.
  std::vector<PluginSlot>& comment = table.Slots(PluginFamily::kNcComment);
  // An empty name entry means the comment module is asked for INIT only. Its link starts switched
  // on.
  InitFamily(comment, "VSNCCOMINIT", "", englishMode, host);
  links.Comment = nullptr;
  if (!comment.empty()) {
    auto adapter = std::make_unique<CommentAdapter>(comment.front(), host);
    links.Comment = adapter.get();
    links.CommentOn = 1;
    comment.front().Adapter = std::move(adapter);
    MenuItem item;
    item.Id = CommandId::kPluginToolData;
    item.Text = en ? "Disable vsnccom.dll(&N)" : "vsnccom.dllの無効化(&N)";
    InsertItem(menu, 3, 0, std::move(item));
  }

  std::vector<PluginSlot>& sync = table.Slots(PluginFamily::kSync);
  // The link is cleared before the slot, because clearing the slot releases the adapter the link
  // points to.
  if (!sync.empty() && !Initialised(sync.front(), "VSSYNCINIT", host)) {
    links.Sync = nullptr;
    links.SyncServes = 0;
    sync.clear();
  }
}

void HandEditorSettings(const PluginTable& table, Settings& settings) {
  const EditorPluginEntries e = table.Editor();
  EditorSettings& editor = settings.Editor;
  // The module gets the texts as its 256-byte buffers hold them.
  const auto hand = [](void* entry, const std::string& text) {
    std::array<char, VS_EDITOR_TEXT_BYTES> buffer{};
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
    reinterpret_cast<VsEditorExecProgram>(entry)(buffer.data());
  };
  if (e.ExecProgram != nullptr) {
    hand(e.ExecProgram, editor.ExecProgram);
    // Set to 99 only when the module has the exec-program entry.
    editor.EditorKind = 99;
  }
  if (e.ExecOption != nullptr) hand(e.ExecOption, editor.ExecOption);
}

void FreePluginModules(PluginTable& table, ModuleLinks& links) {
  // The links are cleared before any FREE runs, and the slots and their handles stay until
  // UnloadPluginModules. Only the families listed below have a FREE entry called.
  links.Read = {};
  links.ActiveRead = -1;
  links.Load = {};
  links.Comment = nullptr;
  links.CommentOn = 0;
  links.Simulation = {};
  links.Sync = nullptr;
  links.SyncServes = 0;
  CallFree(table.Slots(PluginFamily::kRead), "VSREADFREE");
  CallFree(table.Slots(PluginFamily::kSimulation), "VSSIMFREE");
  CallFree(table.Slots(PluginFamily::kLoad), "VSLOADFREE");
  CallFree(table.Slots(PluginFamily::kModify), "VSMODFREE");
  CallFree(table.Slots(PluginFamily::kSave), "VSSAVEFREE");
  CallFree(table.Slots(PluginFamily::kNcComment), "VSNCCOMFREE");
  CallFree(table.Slots(PluginFamily::kSync), "VSSYNCFREE");
}

// The links point at adapters the slots own, so FreePluginModules, which clears the links, has to
// run first.
void UnloadPluginModules(PluginTable& table) {
  for (size_t f = 0; f < kPluginFamilies; ++f) table.Slots(static_cast<PluginFamily>(f)).clear();
}

// After this, Editor returns entries that are all null.
void DisableEditorPlugin(PluginTable& table) { table.Slots(PluginFamily::kEditor).clear(); }

}  // namespace vestan
