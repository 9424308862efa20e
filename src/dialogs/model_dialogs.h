// The dialog port over this folder's dialogs: the commands' dialogs are
// shown by a view to a person when one answers; otherwise, and for the
// dialogs not made here, the port underneath answers (the window's file
// dialogs, the unattended answers of the automation and of a run with no
// window).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/dialog_model.h"
#include "dialogs/xyz_cut_dialog.h"
#include "display/measuring.h"
#include "modelfiles/stl_slicing.h"
#include "shell/core/dialog_port.h"
#include "simulation/session_ports.h"

namespace vestan {

// What shows a dialog to a person: the window's widgets.
class DialogView {
 public:
  virtual ~DialogView() = default;
  // A person answers now (not while the automation sends commands).
  virtual bool PersonPresent() const = 0;
  // Shows the dialog until it ends: 1 OK, 0 Cancel.
  virtual int32_t Show(DialogModel& dialog) = 0;
  // The colour chooser from colour, with the 16 custom colours it keeps
  // for the run; false when cancelled (or where there is none).
  virtual bool ChooseColour(uint32_t& /*colour*/, std::array<uint32_t, 16>& /*custom*/) {
    return false;
  }
  // A note shown at a screen point without waiting, until a click or a key
  // ends it; the next note, or the view's end, takes it away first.
  virtual void ShowNote(DialogModel& /*note*/, int32_t /*screenX*/, int32_t /*screenY*/) {}
};

class ModelDialogs : public DialogPort {
 public:
  // view: none where no one is asked.
  ModelDialogs(const DialogRecords& records, const ControlPointPort& controlPoint,
               const DialogSteps& steps, std::unique_ptr<DialogPort> base,
               std::unique_ptr<DialogView> view);

  bool SelectFile(FileDialogKind kind, bool save, std::string& path) override {
    return base_->SelectFile(kind, save, path);
  }
  bool SelectWorkFile(std::string& path, WorkLoadOptions& options) override {
    return base_->SelectWorkFile(path, options);
  }
  bool EditReverse(WorkLoadOptions& options) override;
  bool EditRotaryCentre(WorkLoadOptions& options) override;
  bool EditModelRead(int32_t dialog, ModelLoadSettings& load) override;
  bool EditMove(Vec3& amount) override;
  bool EditOffset(int32_t& direction, double& value) override;
  bool EditXyzCut(XyzCutRange& range, int32_t& coordinateSystem,
                  const std::array<MaterialBox, 2>& bounds, bool systemsDiffer) override;
  bool EditRotation(int32_t& axis, double& angle) override;
  bool ChoosePen(int32_t& pen) override { return base_->ChoosePen(pen); }
  bool ChoosePens(PeelPenSelection& selection) override;
  bool EditDifference(DifferenceSettings& settings) override;
  bool EditStock(CommandId command, StockDefinition& stock, int32_t& controlPointMode) override;
  bool Open(CommandId command) override;
  void ShowBasisPoint(int32_t screenX, int32_t screenY) override;

  const DiscolorationSettings& Discoloration() const { return discoloration_; }

  // What the work coordinates' "Set" buttons read, filled by the window:
  // the points measured on the view, and whether a key (its virtual-key
  // code) is held.
  std::function<const MeasuredPointList*()> MeasuredPoints;
  std::function<bool(int32_t key)> KeyHeld;
  // The position panes' display (0 the control point, 1 and 2 the
  // machine's), filled by the window; the control point dialog starts in
  // machine coordinates with 1 or 2.
  std::function<int32_t()> CoordinateDisplay;

 private:
  // Whether a workpiece stands and a basic model is loaded, read from the
  // run's latest frame while the run holds the workpiece.
  struct WorkFacts {
    bool Present = false;
    bool BasicModelLoaded = false;
  };
  WorkFacts WorkFactsNow() const;
  bool OpenDiscoloration();
  bool OpenControlPoint();
  bool OpenMovieSettings();
  bool OpenVersion();

  bool Asking() const { return view_ != nullptr && view_->PersonPresent(); }
  bool English() const { return r_.App.EnglishMode != 0; }
  bool SystemsDiffer() const;
  // X, Y, Z and the two rotary axes' address letters.
  std::array<char, 5> AxisLetters() const;

  DialogRecords r_;
  const ControlPointPort& controlPoint_;
  const DialogSteps& steps_;
  std::unique_ptr<DialogPort> base_;
  std::unique_ptr<DialogView> view_;
  // The settings kept for the program's run.
  DiscolorationSettings discoloration_;
  StlImportOptions stlOptions_;
  // The move amounts, and the rotation the rotate dialog and a load's
  // rotary centre share; from the command line's at first.
  Vec3 moveAmount_;
  int32_t rotationAxis_;
  double rotationAngle_;
  // The colour chooser's custom colours, black at first.
  std::array<uint32_t, 16> customColours_{};
  // The basis point note on the screen.
  std::unique_ptr<DialogModel> basisPoint_;
  // "Modify CTL-File" of the offset dialogs: the offsets changed there are
  // written into the controller definition file. Not kept in the settings.
  int32_t modifyCtlFile_ = 1;
};

}  // namespace vestan
