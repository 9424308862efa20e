// Where the run's frames go: the views bring their lists up to date from
// them and a movie takes its frames. The run control hands each frame it
// serves to one sink, which the program sets at its start. Main thread.
#pragma once

namespace vestan {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The run asked for a new frame, or it paused or ended: its thread is held
  // in its handshake or at its stop (the records lent), or has ended. shown:
  // the frame is for the window and the movie (else only a view that asked
  // for the handshake, an image, takes it).
  virtual void NewFrame(bool shown) = 0;
};

}  // namespace vestan
