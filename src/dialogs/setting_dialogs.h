// The program-wide setting dialogs: the pitches (139), the view's expand
// rate (162), what the settings keep at exit (207), the optional block skip
// switches (236), whether the docked windows follow the main window (127)
// and the tool-trace tools' parameters (137). Each edits working copies and
// writes the live values on OK only; the pitch dialog's two automatic ticks
// are the exception, taken at once.
#pragma once

#include <array>
#include <cstdint>

#include "definitions/pitch_settings.h"
#include "definitions/settings.h"
#include "dialogs/dialog_model.h"

namespace vestan {

class PitchDialog : public DialogModel {
 public:
  PitchDialog(PitchSettings& pitch, bool english);

 protected:
  int32_t Command(int32_t id) override;
  void Edited(int32_t id) override;

 private:
  // Greys and labels the fields by the two automatic ticks.
  void ShowAutomatic();
  // The move pitch as the work pitch times the ratio, as typed.
  void LinkMovePitch();

  PitchSettings& pitch_;
  bool english_;
};

class ExpandRateDialog : public DialogModel {
 public:
  ExpandRateDialog(double& rate, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  double& rate_;
};

// The eight flags of the start-up state: the window placement, the command
// menu and tool list windows, and the five colour groups saved at exit.
class InitialConditionDialog : public DialogModel {
 public:
  InitialConditionDialog(Settings& settings, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  std::array<int32_t*, 8> live_;
  std::array<int32_t, 8> working_;
};

class BlockSkipDialog : public DialogModel {
 public:
  // switches: byte i (1 to 9) for /i; any: 1 while one of them is on.
  BlockSkipDialog(std::array<uint8_t, 10>& switches, uint8_t& any, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  std::array<uint8_t, 10>& switches_;
  uint8_t& any_;
  std::array<uint8_t, 10> working_;
};

class ResizeWorkDialog : public DialogModel {
 public:
  ResizeWorkDialog(int32_t& followResize, int32_t& followMove, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  void Tick();

  int32_t& followResize_;
  int32_t& followMove_;
  int32_t resize_;
  int32_t move_;
  // The two buttons of the work resize carry no setting: the one last
  // clicked, until another button of the group is (0 none).
  int32_t autoResizeButton_ = 0;
};

class ToolParameterDialog : public DialogModel {
 public:
  ToolParameterDialog(ToolTraceSettings& trace, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  ToolTraceSettings& trace_;
};

}  // namespace vestan
