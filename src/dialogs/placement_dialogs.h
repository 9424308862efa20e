// The dialogs that move or turn the workpiece and the options of a
// workpiece load: move (224), rotate (280), the rotary centre of a load
// (235) and the reverse settings of a load (159).
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/dialog_model.h"
#include "foundation/vector_math.h"

namespace vestan {

class MoveDialog : public DialogModel {
 public:
  // coordinateSystem: 0 machine, 1 work; offered only while the work frame
  // follows the rotary table (else both mean the same).
  MoveDialog(Vec3& amount, int32_t& coordinateSystem, bool frameFollowsTable, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  void Tick();
  Vec3& amount_;
  int32_t& system_;
  bool english_;
  int32_t working_;
};

// The rotation shared by the rotate dialog and the rotary centre of a load:
// axis 0 X, 1 Y, 2 Z, angle in degrees (a single-precision value).
struct RotationChoice {
  int32_t Axis = 0;
  double Angle = 90.0;
};

class RotateDialog : public DialogModel {
 public:
  // coordinateSystem: 0 machine, 1 work.
  RotateDialog(RotationChoice& rotation, int32_t& coordinateSystem, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  void Tick();
  RotationChoice& rotation_;
  int32_t& system_;
  bool english_;
  int32_t axis_;
  int32_t workingSystem_;
};

// The file type the workpiece file dialog was left on, counted from 1 in
// its list: DME files, DMF files, STL files, all workpiece files, then the
// load modules' formats.
inline constexpr int32_t kDmeFileType = 1;
inline constexpr int32_t kDmfFileType = 2;
inline constexpr int32_t kBaseWorkFileTypes = 5;

class RotaryCentreDialog : public DialogModel {
 public:
  // fileType: for DME files (and the modules' formats) there is no turn
  // about Z: its button goes and a Z axis is shown as X.
  RotaryCentreDialog(RotationChoice& rotation, std::array<double, 3>& centre, int32_t fileType,
                     bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  void Tick();
  RotationChoice& rotation_;
  std::array<double, 3>& centre_;
  bool english_;
  int32_t axis_;
};

class ReverseDialog : public DialogModel {
 public:
  // direction: 1 X, 2 Y; keep: the paint, the pen colours, the cut
  // direction (0 or 1 each), greyed for DMF files (fileType), which keep
  // no colours.
  ReverseDialog(int32_t& direction, std::array<int32_t, 3>& keep, int32_t fileType, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  void Tick();
  int32_t& direction_;
  std::array<int32_t, 3>& keep_;
  int32_t workingDirection_;
  std::array<int32_t, 3> workingKeep_;
};

}  // namespace vestan
