#include "shell/qt/sounds.h"

#include <QApplication>
#include <QAudioDevice>
#include <QByteArray>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <QUrl>

namespace vestan {

namespace {

// A sound the caller waits for is given up after this long (a file that
// never starts, an output that never ends it).
constexpr int kLongestWaitMs = 10000;

}  // namespace

QtSoundPlayer::QtSoundPlayer(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

QtSoundPlayer::~QtSoundPlayer() = default;

bool QtSoundPlayer::AudioThere() {
  if (audio_ < 0) {
    audio_ = QMediaDevices::audioOutputs().isEmpty() ? 0 : 1;
    if (audio_ == 0 && log_) log_("No audio output: the sounds stay silent.");
  }
  return audio_ == 1;
}

QSoundEffect* QtSoundPlayer::EffectOf(const std::string& name, const std::string& bytes) {
  std::unique_ptr<QSoundEffect>& effect = effects_[name];
  if (!effect) {
    effect = std::make_unique<QSoundEffect>();
    // The bytes as read, handed over whole: no file is opened again.
    const QByteArray wav(bytes.data(), static_cast<qsizetype>(bytes.size()));
    effect->setSource(
        QUrl(QStringLiteral("data:audio/wav;base64,") + QString::fromLatin1(wav.toBase64())));
  }
  return effect.get();
}

void QtSoundPlayer::Play(std::string_view name, SoundWait wait) {
  if (name == "SystemHand") {
    QApplication::beep();
    return;
  }
  // Sound off, or not loaded yet: nothing to play and nothing to report.
  if (bank_ == nullptr || bank_->Loaded == 0) return;
  const std::string* bytes = FindSound(*bank_, name);
  const std::string key(name);
  if (bytes == nullptr) {
    if (reported_.insert(key).second && log_)
      log_("The sound " + key + " was not found: it stays silent.");
    return;
  }
  if (!AudioThere()) return;
  QSoundEffect* effect = EffectOf(key, *bytes);
  ++started_;
  if (wait == SoundWait::kNo) {
    effect->play();
    return;
  }
  // Played to its end before the caller goes on; the window keeps its
  // paint events meanwhile, not its input.
  QEventLoop loop;
  QObject::connect(effect, &QSoundEffect::playingChanged, &loop, [&] {
    if (!effect->isPlaying()) loop.quit();
  });
  QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [&] {
    if (effect->status() == QSoundEffect::Error) loop.quit();
  });
  QTimer::singleShot(kLongestWaitMs, &loop, &QEventLoop::quit);
  effect->play();
  if (effect->status() != QSoundEffect::Error) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void QtSoundPlayer::Stop() {
  for (auto& [name, effect] : effects_) effect->stop();
}

}  // namespace vestan
