#include "platform/sound.h"

#include "platform/wav_duration.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <future>
#include <memory>

namespace tabulim {

namespace {

// Loading the file and starting the device come on top of the sound's own length.
constexpr int kSyncMarginMs = 1500;
constexpr int kStopWaitMs = 3000;

// Lives on the sound thread, so that a synchronous sound can hold the GUI thread
// without processing its events, as a blocking play does, while this one plays.
class SoundWorker final : public QObject {
 public:
  // A new sound cuts the one playing. `done` is set when this one has ended or failed.
  void Start(const QString& path, std::shared_ptr<std::promise<void>> done) {
    if (effect_) {
      effect_->disconnect(this);
      effect_->stop();
      effect_->deleteLater();
    }
    Finish();
    done_ = std::move(done);
    started_ = false;
    auto* effect = new QSoundEffect(this);
    effect_ = effect;
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
      if (effect != effect_) return;
      if (effect->isPlaying()) {
        started_ = true;
      } else if (started_) {
        Finish();
      }
    });
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
      if (effect == effect_ && effect->status() == QSoundEffect::Error) Finish();
    });
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
  }

 private:
  void Finish() {
    if (done_) done_->set_value();
    done_.reset();
  }

  QPointer<QSoundEffect> effect_;
  std::shared_ptr<std::promise<void>> done_;
  bool started_ = false;
};

}  // namespace

struct QtSoundPlayer::Impl {
  QThread* thread = nullptr;
  SoundWorker* worker = nullptr;

  SoundWorker& Worker() {
    if (!worker) {
      thread = new QThread;
      thread->setObjectName(QStringLiteral("sound"));
      worker = new SoundWorker;
      worker->moveToThread(thread);
      QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
      thread->start();
    }
    return *worker;
  }

  ~Impl() {
    if (!thread) return;
    thread->quit();
    // A sound system that does not answer must not hold the program's end; the
    // thread is then left to the process's exit.
    if (thread->wait(kStopWaitMs)) delete thread;
  }
};

QtSoundPlayer::QtSoundPlayer() : impl_(new Impl) {}

QtSoundPlayer::~QtSoundPlayer() { delete impl_; }

void QtSoundPlayer::Play(const QString& wavPath, SoundMode mode) {
  const std::optional<int> lengthMs = WavDurationMs(wavPath);
  if (!lengthMs) {
    if (mode != SoundMode::SyncNoDefault) QApplication::beep();
    return;
  }
  // Without a sound device there is nothing to play and nothing to wait for.
  if (QMediaDevices::defaultAudioOutput().isNull()) return;

  SoundWorker& worker = impl_->Worker();
  if (mode == SoundMode::Async) {
    QMetaObject::invokeMethod(&worker, [&worker, wavPath] { worker.Start(wavPath, nullptr); }, Qt::QueuedConnection);
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  QMetaObject::invokeMethod(
      &worker, [&worker, wavPath, done] { worker.Start(wavPath, done); }, Qt::QueuedConnection);
  // Bounded by the sound's own length, so that a device that never reports the end
  // cannot hang the program.
  ended.wait_for(std::chrono::milliseconds(*lengthMs + kSyncMarginMs));
}

}  // namespace tabulim
