#include "platform/sound.h"

#include "platform/wav_duration.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>

namespace tabulim {

namespace {

// The sound system may report the end of a sound only when its buffer has drained, often
// more than a second late: a sound counts as ended this long after its own length.
constexpr int kEndMarginMs = 150;
constexpr int kStopWaitMs = 3000;

// Lives on the sound thread, so that loading and starting an effect never holds the GUI
// thread. A synchronous effect is not cut by the next one: that one waits for its end,
// as it would have waited for the call that played it to return.
class SoundWorker final : public QObject {
 public:
  using Report = std::function<void(const QString& path, bool playing)>;

  explicit SoundWorker(Report report) : report_(std::move(report)), endBound_(this) {
    endBound_.setSingleShot(true);
    connect(&endBound_, &QTimer::timeout, this, [this] { Ended(); });
  }

  void Request(const QString& path, bool sync, int lengthMs) {
    if (holding_) {
      pending_.push_back({path, sync, lengthMs});
      return;
    }
    Start({path, sync, lengthMs});
  }

 private:
  struct Effect {
    QString path;
    bool sync;
    int lengthMs;
  };

  QSoundEffect& Loaded(const QString& path) {
    // The eight effects are loaded once each and kept.
    QSoundEffect*& effect = effects_[path];
    if (!effect) {
      effect = new QSoundEffect(this);
      connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
        if (effect != current_) return;
        if (effect->isPlaying()) {
          started_ = true;
          if (report_) report_(path_, true);
        } else if (started_) {
          Ended();
        }
      });
      connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
        if (effect == current_ && effect->status() == QSoundEffect::Error) Ended();
      });
      effect->setSource(QUrl::fromLocalFile(path));
    }
    return *effect;
  }

  // A new sound cuts the one playing.
  void Start(const Effect& e) {
    if (current_) {
      QSoundEffect* cut = current_;
      current_ = nullptr;
      cut->stop();
      if (started_ && report_) report_(path_, false);
    }
    QSoundEffect& effect = Loaded(e.path);
    current_ = &effect;
    path_ = e.path;
    started_ = false;
    holding_ = e.sync;
    endBound_.start(e.lengthMs + kEndMarginMs);
    effect.play();
  }

  void Ended() {
    endBound_.stop();
    if (current_ && started_ && report_) report_(path_, false);
    current_ = nullptr;
    started_ = false;
    holding_ = false;
    // Of the sounds that came meanwhile, one that would be cut at once by the next is
    // left out; a synchronous one holds the rest again.
    while (!pending_.empty() && !holding_) {
      const Effect next = pending_.front();
      pending_.pop_front();
      if (!next.sync && !pending_.empty()) continue;
      Start(next);
    }
  }

  Report report_;
  std::map<QString, QSoundEffect*> effects_;
  QPointer<QSoundEffect> current_;
  QString path_;
  bool started_ = false;
  bool holding_ = false;
  std::deque<Effect> pending_;
  QTimer endBound_;
};

}  // namespace

struct QtSoundPlayer::Impl {
  QThread* thread = nullptr;
  SoundWorker* worker = nullptr;
  // On the GUI thread: the reports of the sound thread are delivered through it.
  QObject guiSide;
  SoundObserver observer;

  SoundWorker& Worker() {
    if (!worker) {
      thread = new QThread;
      thread->setObjectName(QStringLiteral("sound"));
      worker = new SoundWorker([this](const QString& path, bool playing) {
        QMetaObject::invokeMethod(
            &guiSide,
            [this, path, playing] {
              if (observer) observer(path, playing);
            },
            Qt::QueuedConnection);
      });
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

void QtSoundPlayer::SetObserver(SoundObserver observer) { impl_->observer = std::move(observer); }

void QtSoundPlayer::Play(const QString& wavPath, SoundMode mode) {
  const std::optional<int> lengthMs = WavDurationMs(wavPath);
  if (!lengthMs) {
    if (mode != SoundMode::SyncNoDefault) QApplication::beep();
    return;
  }
  // Without a sound device there is nothing to play and nothing to wait for.
  if (QMediaDevices::defaultAudioOutput().isNull()) return;

  SoundWorker& worker = impl_->Worker();
  const bool sync = mode != SoundMode::Async;
  const int length = *lengthMs;
  // Never waited for here: the GUI thread goes on at once, and the order of the
  // effects is kept on the sound thread.
  QMetaObject::invokeMethod(
      &worker, [&worker, wavPath, sync, length] { worker.Request(wavPath, sync, length); }, Qt::QueuedConnection);
}

}  // namespace tabulim
