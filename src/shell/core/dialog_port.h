// The dialogs the menu commands open, as the dispatcher meets them: a file
// dialog, the value dialogs of the commands the batch worker and the macro
// runner also send, and every other dialog by its command. The window fills
// it with its dialogs; HeadlessDialogs answers without a person.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "definitions/command_line_options.h"
#include "definitions/settings.h"
#include "foundation/vector_math.h"
#include "modelfiles/model_file_loading.h"
#include "shell/core/command_ids.h"
#include "shell/core/shell_state.h"

namespace vestan {

// The box of the XYZ cut: the material's bounds when the dialog opened, the
// box entered, which sides cut into the material (min X, max X, min Y, max
// Y, min Z, max Z) and whether the inside is removed (1) or the outside (0).
struct XyzCutRange {
  Vec3 BoundMin{}, BoundMax{};
  Vec3 Min{}, Max{};
  std::array<int32_t, 6> SideFlags{};
  int32_t RemoveInside = 0;
};

// A box of material (min, max).
struct MaterialBox {
  Vec3 Min{}, Max{};
};

// The pen dialog's choice: per pen 1-15 whether its paint is peeled, the
// "all" tick, and 16 in Result when every pen's paint goes at once.
struct PeelPenSelection {
  std::array<int32_t, 15> Pens{};
  int32_t All = 0;
  int32_t Result = 0;
};
inline constexpr int32_t kPeelEveryPen = 16;

// The kinds of file the file dialogs offer.
enum class FileDialogKind {
  kNcProgram,
  kToolTable,
  kController,
  kMachine,
  kWork,
  kStl,
  kImage,
  kVice,
};

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // A file dialog; path holds the default name and takes the choice. False
  // when cancelled.
  virtual bool SelectFile(FileDialogKind kind, bool save, std::string& path) = 0;
  // The workpiece file dialog: the name and the reverse and rotate ticks.
  virtual bool SelectWorkFile(std::string& path, WorkLoadOptions& options) = 0;
  // What the ticks open during a workpiece load: the reverse settings and
  // the rotary centre.
  virtual bool EditReverse(WorkLoadOptions& options) = 0;
  virtual bool EditRotaryCentre(WorkLoadOptions& options) = 0;
  // The read settings of a workpiece file over the load settings: the STL
  // read settings (dialog 282), the coordinates of a DMF or DME file (288).
  virtual bool EditModelRead(int32_t dialog, ModelLoadSettings& load) = 0;
  // The move dialog: the amounts along X, Y and Z.
  virtual bool EditMove(Vec3& amount) = 0;
  // The offset dialog: direction 1 normal, 2 Z, 3 horizontal, and the
  // offset value.
  virtual bool EditOffset(int32_t& direction, double& value) = 0;
  // The XYZ cut dialog over the range, from the material's bounds in
  // machine and work coordinates; coordinateSystem 0 machine, 1 work.
  // systemsDiffer: the work frame is shifted or turned.
  virtual bool EditXyzCut(XyzCutRange& range, int32_t& coordinateSystem,
                          const std::array<MaterialBox, 2>& bounds, bool systemsDiffer) = 0;
  // The rotation dialog: axis 0 X, 1 Y, 2 Z, and the angle in degrees.
  virtual bool EditRotation(int32_t& axis, double& angle) = 0;
  // The pen dialog: pen 1-15 to peel, 16 every pen.
  virtual bool ChoosePen(int32_t& pen) = 0;
  // The pen dialog with its ticks: by default the one pen ChoosePen gives
  // (16 every pen).
  virtual bool ChoosePens(PeelPenSelection& selection) {
    int32_t pen = 0;
    if (!ChoosePen(pen)) return false;
    selection = PeelPenSelection{};
    if (pen == kPeelEveryPen) selection.Result = kPeelEveryPen;
    if (pen >= 1 && pen <= 15) selection.Pens[static_cast<size_t>(pen - 1)] = 1;
    return true;
  }
  // The difference painting dialog over the settings it edits.
  virtual bool EditDifference(DifferenceSettings& settings) = 0;
  // The stock dialogs (command kOriginBoxStock, kTwoPointStock or
  // kCylinderStock) over the stock definitions and the control point choice.
  virtual bool EditStock(CommandId command, StockDefinition& stock, int32_t& controlPointMode) = 0;
  // Any other dialog, by the command that opens it; true on OK.
  virtual bool Open(CommandId command) = 0;
  // The note on the control coordinates' origin, at a screen point of the
  // view's corner until the next click; nothing where no one sees it.
  virtual void ShowBasisPoint(int32_t /*screenX*/, int32_t /*screenY*/) {}
};

// Dialogs with no one to ask: the commands the automation sends take the
// values already stored (the command line's jobs, the settings) and go on,
// as do the dialogs of a workpiece load; a file dialog or any other dialog
// is cancelled.
class HeadlessDialogs : public DialogPort {
 public:
  explicit HeadlessDialogs(const CommandLineRequest& request) : request_(request) {}

  bool SelectFile(FileDialogKind, bool, std::string&) override { return false; }
  bool SelectWorkFile(std::string&, WorkLoadOptions&) override { return false; }
  bool EditReverse(WorkLoadOptions&) override { return true; }
  bool EditRotaryCentre(WorkLoadOptions&) override { return true; }
  bool EditModelRead(int32_t, ModelLoadSettings&) override { return true; }
  bool EditMove(Vec3& amount) override {
    amount = request_.moveAmount;
    return true;
  }
  bool EditRotation(int32_t& axis, double& angle) override {
    axis = request_.rotateAxis;
    angle = request_.rotateAngle;
    return true;
  }
  // The offset and the XYZ cut are not automated.
  bool EditOffset(int32_t&, double&) override { return false; }
  bool EditXyzCut(XyzCutRange&, int32_t&, const std::array<MaterialBox, 2>&, bool) override {
    return false;
  }
  bool ChoosePen(int32_t& pen) override {
    pen = request_.penJob.load();
    return pen >= 1 && pen <= 16;
  }
  bool EditDifference(DifferenceSettings&) override { return true; }
  // The stock dialogs are not automated (a stock given on the command line
  // is built by the load command).
  bool EditStock(CommandId, StockDefinition&, int32_t&) override { return false; }
  bool Open(CommandId) override { return false; }

 private:
  const CommandLineRequest& request_;
};

}  // namespace vestan
