// The program's sounds played with Qt Multimedia from the bytes the sound
// bank holds: each file is handed over once, as it was read, and played
// from then on. With no audio output, or for a file that was not found,
// nothing plays and the log says so once. Main thread only.
#pragma once

#include <QSoundEffect>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/ports.h"
#include "platform/sound_bank.h"

namespace vestan {

class QtSoundPlayer {
 public:
  // log: one line for the program's log.
  explicit QtSoundPlayer(std::function<void(const std::string&)> log);
  ~QtSoundPlayer();
  QtSoundPlayer(const QtSoundPlayer&) = delete;
  QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

  // The bank the sounds come from; none: nothing plays.
  void SetBank(const SoundBank* bank) { bank_ = bank; }
  // Plays a sound of the bank by its file name, or the system's error sound
  // for "SystemHand"; with kUntilPlayed returns once it has played.
  void Play(std::string_view name, SoundWait wait);
  // Stops every sound that plays.
  void Stop();

  // Sounds started so far (a sound with no output or no file is none).
  int32_t Started() const { return started_; }

 private:
  // Whether there is an audio output, asked once.
  bool AudioThere();
  QSoundEffect* EffectOf(const std::string& name, const std::string& bytes);

  std::function<void(const std::string&)> log_;
  const SoundBank* bank_ = nullptr;
  int32_t audio_ = -1;  // -1 not asked yet, 0 none, 1 there
  std::set<std::string> reported_;
  std::map<std::string, std::unique_ptr<QSoundEffect>> effects_;
  int32_t started_ = 0;
};

}  // namespace vestan
