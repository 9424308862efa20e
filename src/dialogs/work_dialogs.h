// The dialogs of the workpiece's options: the offset (201), the STL read
// settings (282) and the coordinates of a DME or DMF file (288), and the
// movie settings (284).
#pragma once

#include <cstdint>
#include <string>

#include "definitions/movie_settings.h"
#include "dialogs/dialog_model.h"
#include "modelfiles/stl_slicing.h"

namespace vestan {

class OffsetDialog : public DialogModel {
 public:
  // direction: 1 normal, 2 Z, 3 horizontal; both written on OK.
  OffsetDialog(int32_t& direction, double& value, bool english);
  int32_t Command(int32_t id) override;

 private:
  void TickDirection();

  int32_t& direction_;
  double& value_;
  bool english_;
  int32_t working_;
};

// What the STL read settings edit: the scale and mirror per axis, the
// coordinate system of the file (0 machine, 1 work) and the side the grid
// is filled from (0 standard, +-1 X, +-2 Y, +-3 Z).
struct StlReadChoice {
  StlImportOptions Options;
  int32_t CoordinateSystem = 0;
  int32_t GridBasis = 0;
};

class StlReadDialog : public DialogModel {
 public:
  // dialog 282: everything; 288: the coordinate group alone (a DME or DMF
  // file). systemsDiffer: the work frame is shifted or turned (else the
  // coordinate choice is greyed).
  StlReadDialog(int32_t dialog, StlReadChoice& choice, bool systemsDiffer, bool english);
  int32_t Command(int32_t id) override;

 private:
  void Tick();
  void EnableAxis(size_t axis);

  StlReadChoice& choice_;
  bool english_;
  StlReadChoice working_;
};

// The movie's timings and name as the dialog edits them; the auto name and
// keep dialog switches are the settings' "NAME MODE" and "LAP DIALOG".
struct MovieChoice {
  MovieSettings Movie;
  int32_t AutoName = 0;
  int32_t KeepDialog = 0;
};

class MovieSettingsDialog : public DialogModel {
 public:
  // ncProgram: the program the automatic name follows.
  MovieSettingsDialog(MovieChoice& choice, std::string ncProgram, bool english);
  int32_t Command(int32_t id) override;

 private:
  void Show();

  MovieChoice& choice_;
  std::string ncProgram_;
  MovieChoice working_;
};

}  // namespace vestan
