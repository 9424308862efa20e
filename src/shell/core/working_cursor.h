// The window's cursor while the program works for the user where the
// window still answers (a run's thread cuts, a started editor's window is
// looked for): shown at the start, the window's own put back at every end.
// Main thread only.
#pragma once

namespace vestan {

class WorkingCursor {
 public:
  virtual ~WorkingCursor() = default;
  virtual void Show() = 0;
  virtual void Restore() = 0;
};

}  // namespace vestan
