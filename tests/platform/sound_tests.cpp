// Sound effects: the WAV header's length, missing files, and playing a real file.

#include "platform/sound.h"
#include "platform/wav_duration.h"
#include "platform_test_support.h"
#include "support/held_sound_check.h"
#include "support/wait_for.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tabulim {
namespace {

using testing::App;
using testing::WaitFor;

constexpr int kRate = 22050;

QByteArray Le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray Le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A mono 16-bit tone of `ms` milliseconds; `extra` is a chunk put before the samples,
// `openSize` writes the data size as streaming writers do.
QByteArray Wav(int ms, const QByteArray& extra = {}, bool openSize = false) {
  QByteArray samples;
  for (int i = 0; i < kRate * ms / 1000; ++i) {
    samples += Le16(static_cast<quint16>(static_cast<qint16>(8000 * std::sin(i * 2 * M_PI * 440 / kRate))));
  }
  const QByteArray fmt = "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(kRate) + Le32(kRate * 2) + Le16(2) + Le16(16);
  const QByteArray data = "data" + Le32(openSize ? 0xFFFFFFFFu : samples.size()) + samples;
  const QByteArray body = "WAVE" + fmt + extra + data;
  return "RIFF" + Le32(body.size()) + body;
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  QTemporaryDir dir;
};

TEST_F(SoundTest, LengthComesFromTheHeader) {
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<int> ms;
  };
  const Case cases[] = {
      {"plain", Wav(300), 300},
      {"chunk before the samples", Wav(200, "LIST" + Le32(5) + "INFOx" + '\0'), 200},
      {"size left open", Wav(400, {}, true), 400},
      {"cut inside the header", Wav(300).left(30), std::nullopt},
      {"not a WAV", "texto qualquer", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WavDurationMs(Write(QStringLiteral("som.wav"), c.bytes)), c.ms);
  }
  EXPECT_EQ(WavDurationMs(dir.filePath(QStringLiteral("falta.wav"))), std::nullopt);
}

// A missing or broken file plays nothing in any mode and holds nothing back: with a
// device, a good sound asked for next plays, and it is the only one told.
TEST_F(SoundTest, MissingOrBrokenFilePlaysNothingInEveryMode) {
  const bool device = !QMediaDevices::defaultAudioOutput().isNull();
  QtSoundPlayer player;
  QStringList told;
  player.SetObserver([&](const QString& path, bool playing) {
    told << QFileInfo(path).fileName() + (playing ? QStringLiteral(" +") : QStringLiteral(" -"));
  });
  const QString files[] = {dir.filePath(QStringLiteral("PjdSom1.wav")), Write(QStringLiteral("Click.wav"), "RIFF")};
  for (const QString& file : files)
    for (SoundMode mode : {SoundMode::Async, SoundMode::Sync, SoundMode::SyncNoDefault}) player.Play(file, mode);
  player.Play(Write(QStringLiteral("Captura.wav"), Wav(100)), SoundMode::Async);
  if (device) {
    ASSERT_TRUE(WaitFor([&] { return told.size() >= 2; }, 10000)) << "waited for the good sound to end";
  }
  ASSERT_TRUE(testing::WaitForPostedEvents()) << "waited for what was queued to be handled";
  EXPECT_EQ(told,
            device ? QStringList({QStringLiteral("Captura.wav +"), QStringLiteral("Captura.wav -")}) : QStringList());
}

// With a device (the desktop run) the sounds really play; without one they are silent.
// Either way no mode holds the caller for the sound's length.
TEST_F(SoundTest, EveryModeReturnsAtOnceAndASynchronousSoundIsNotCut) {
  const bool device = !QMediaDevices::defaultAudioOutput().isNull();
  RecordProperty("audio_device", device ? "yes" : "no");
  const QString first = Write(QStringLiteral("PjdSom1.wav"), Wav(400));
  const QString second = Write(QStringLiteral("Captura.wav"), Wav(200));
  struct Event {
    QString file;
    bool playing;
    qint64 atMs;
  };
  std::vector<Event> events;
  QElapsedTimer elapsed;
  elapsed.start();
  {
    testing::HeldSoundCheck player;
    player.SetObserver([&](const QString& path, bool playing) {
      events.push_back({QFileInfo(path).fileName(), playing, elapsed.elapsed()});
    });
    for (SoundMode mode : {SoundMode::Sync, SoundMode::SyncNoDefault}) {
      events.clear();
      player.Play(first, mode);
      player.Play(second, SoundMode::Async);
      if (!device) continue;
      // The second sound waits for the end of the first and then plays to its own end.
      ASSERT_TRUE(WaitFor([&] { return events.size() >= 4; }, 10000)) << "waited for both sounds to end";
      ASSERT_EQ(events[0].file, QStringLiteral("PjdSom1.wav"));
      EXPECT_TRUE(events[0].playing);
      EXPECT_EQ(events[1].file, QStringLiteral("PjdSom1.wav"));
      EXPECT_FALSE(events[1].playing);
      EXPECT_GE(events[1].atMs - events[0].atMs, 200) << "the synchronous sound was cut";
      EXPECT_EQ(events[2].file, QStringLiteral("Captura.wav"));
      EXPECT_TRUE(events[2].playing);
    }
    ASSERT_TRUE(WaitFor([&] { return player.AllChecked(); }, 10000)) << "waited for the marks around every call";
    EXPECT_EQ(player.Held(), QStringList()) << "a call held the caller until its sound had ended";
    // An asynchronous sound is cut by the next one.
    events.clear();
    player.Play(first, SoundMode::Async);
    player.Play(second, SoundMode::Async);
    if (device) {
      ASSERT_TRUE(WaitFor(
          [&] {
            return !events.empty() && events.back().file == QStringLiteral("Captura.wav") && !events.back().playing;
          },
          10000))
          << "waited for the second sound to end";
      // The first, if it started at all, ended before the second started.
      bool secondStarted = false;
      for (const Event& e : events) {
        if (e.file == QStringLiteral("Captura.wav")) secondStarted = secondStarted || e.playing;
        else EXPECT_FALSE(secondStarted) << "the first sound went on under the second";
      }
    }
    // Ending the player while a sound plays: the sound thread is stopped, or left to the
    // process's exit when the device does not answer.
    player.Play(first, SoundMode::Sync);
  }
}

}  // namespace
}  // namespace tabulim
