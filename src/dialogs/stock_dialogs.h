// The stock dialogs: a cylinder (278), a box placed about the work origin
// (286) and a box from two corner points (148). Each edits the stock
// definition, the coordinate system its points are typed in, where the
// control point goes once the stock is built, and the work pitch; the
// command builds the stock after OK.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "definitions/pitch_settings.h"
#include "definitions/settings.h"
#include "dialogs/dialog_model.h"
#include "foundation/vector_math.h"

namespace vestan {

// What the three dialogs edit besides the stock definition.
struct StockEditing {
  StockDefinition& Stock;
  // 0 box top, 1 current position, 2 specified point.
  int32_t& ControlPointMode;
  // 0 machine, 1 work coordinates (the cylinder's base, the two corners).
  int32_t& CoordinateSystem;
  PitchSettings& Pitch;
  std::array<double, 3>& SpecifiedPoint;
  // The active work offset X, Y, Z; whether the work frame is shifted or
  // turned (else the coordinate choice is greyed).
  Vec3 WorkOffset{};
  bool SystemsDiffer = false;
  // Opens the pitch dialog over Pitch (true on OK); none greys "Detail".
  std::function<bool()> EditPitch{};
  // Opens the control point dialog over SpecifiedPoint, which on OK takes
  // the point and saves it at once, kept even when the stock dialog is
  // cancelled (true on OK); none greys "Control Point".
  std::function<bool()> EditSpecifiedPoint{};
};

// The specified control point as the settings keep it: "(%.3f,%.3f,%.3f)".
std::string SpecifiedPointText(const std::array<double, 3>& point);

class StockDialog : public DialogModel {
 public:
  // dialog: 278, 286 or 148.
  StockDialog(int32_t dialog, const StockEditing& editing, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  // Each dialog's own controls, filled from the stock definition.
  void AddCylinder(const StockDefinition& stock, bool english);
  void AddOriginBox(const StockDefinition& stock, bool english);
  void AddTwoPointBox(const StockDefinition& stock, bool english);
  void AddPitchAndControlPoint(int32_t row);
  void ShowPitch();
  void Tick();
  // The point edits shown in the chosen system.
  void ShowPoint(const std::array<int32_t, 3>& edits, const Vec3& machine);
  // Reads them back into machine coordinates.
  Vec3 ReadPoint(const std::array<int32_t, 3>& edits) const;
  bool ReadPitch(double& pitch);

  int32_t dialog_;
  StockEditing e_;
  bool english_;
  int32_t system_;
  int32_t controlPoint_;
  int32_t axis_;
  std::array<int32_t, 3> align_;
};

}  // namespace vestan
