// The status page as a browser shows it: headless Chromium loads /status from a running
// server on loopback, and every figure it shows must be the one /metrics gives.

#include "server_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace tabulim::server::testing {
namespace {

// The page as Chromium built it, or empty with why in `error`.
QByteArray DumpDom(const QString& url, QString* error) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    *error = QStringLiteral("chromium is not installed (scripts/install-deps.sh installs it)");
    return {};
  }
  // A fresh profile keeps the user's own browser settings and sessions out of the test. It is
  // declared before the process, so it is removed after it.
  QTemporaryDir profile;
  QProcess p;
  p.setStandardErrorFile(QProcess::nullDevice());
  // Nothing leaves the machine: every name but loopback fails to resolve, and the
  // browser's own services are off.
  p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"), QStringLiteral("--disable-default-apps"),
                     QStringLiteral("--disable-extensions"), QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                     QStringLiteral("--dump-dom"), url});
  // With --dump-dom the browser prints the finished page and exits, so the end of the process
  // marks the page as complete.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(5000);
    *error = QStringLiteral("chromium did not finish within 60 s");
    return {};
  }
  return p.readAllStandardOutput();
}

// The page's figures by sample name, with the text shown for each.
struct Shown {
  QByteArray value;
  QByteArray text;
};
std::map<QByteArray, Shown> PageFigures(const QByteArray& dom) {
  std::map<QByteArray, Shown> figures;
  // The attributes must stand in exactly this order, and values must be whole numbers. A cell
  // written differently is passed over silently; the count in the test is there to notice that.
  static const QRegularExpression cell(QStringLiteral(
      R"re(data-metric="([a-z_]+)"(?: data-kind="([a-z-]+)" data-status="([a-z]+)")? data-value="(\d+)">([^<]*)<)re"));
  for (auto it = cell.globalMatch(QString::fromUtf8(dom)); it.hasNext();) {
    const auto m = it.next();
    QByteArray name = m.captured(1).toUtf8();
    if (!m.captured(2).isEmpty()) {
      // Rebuilds the name as /metrics writes it, so both maps share their keys: kind "mode" and
      // status "ok" give tabulim_requests_total{kind="mode",status="ok"}.
      name += "{kind=\"" + m.captured(2).toUtf8() + "\",status=\"" + m.captured(3).toUtf8() + "\"}";
    }
    figures[name] = {m.captured(4).toUtf8(), m.captured(5).toUtf8()};
  }
  return figures;
}

std::map<QByteArray, QByteArray> Samples(const QByteArray& exposition) {
  std::map<QByteArray, QByteArray> samples;
  for (const QByteArray& line : exposition.split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    // The value follows the last blank, so a blank inside a label would stay in the name. This
    // relies on lines without a timestamp at the end.
    const qsizetype space = line.lastIndexOf(' ');
    samples[line.left(space)] = line.mid(space + 1);
  }
  return samples;
}

TEST(StatusPage, ChromiumShowsTheFiguresMetricsGives) {
  ServerProcess s({"--metrics-listen", "127.0.0.1:0", "--relay-probe", "0"});
  ASSERT_TRUE(s.Running() && s.MetricsPort() != 0) << s.Log().constData();
  for (const QByteArray& target : {LobbyTarget("Server", "Ana", "&versao=5.9.1&compatibilidade=4"),
                                   ListTarget("Adicionar", "Ana", 2001), QByteArray("/nada")}) {
    // Any reply will do, whatever its status; how the requests were counted is checked at the end.
    ASSERT_NE(HttpGet(s.HttpPort(), target).status, 0);
  }
  RawClient a, b;
  ASSERT_TRUE(a.Connect(s.RelayPort()) && a.Send("Nick:A|||5"));
  ASSERT_TRUE(b.Connect(s.RelayPort()) && b.Send("Nick:B|||5"));
  // Once a has heard b's nick the pair exists, so the page loaded next already counts it. Both
  // clients stay open to the end of the test, which keeps the relay's figures still between the
  // two readings.
  ASSERT_EQ(a.ReadSome(), "Nick:B|||5");

  QString error;
  const QByteArray dom = DumpDom(QStringLiteral("http://127.0.0.1:%1/status").arg(s.MetricsPort()), &error);
  // A machine without Chromium, or one too slow for it, skips the test and does not fail it.
  if (dom.isEmpty()) GTEST_SKIP() << error.toStdString();
  // Read after the page, so the comparison holds only while neither request changes a figure that
  // the page shows.
  const auto samples = Samples(HttpGet(s.MetricsPort(), "/metrics").body);

  EXPECT_TRUE(dom.contains("<h1>Estado do servidor</h1>"));
  EXPECT_FALSE(dom.contains("<script"));
  const auto figures = PageFigures(dom);
  // 42 different names in all. The loop below sees only the cells that were found, so a lost one
  // would go unnoticed without this.
  EXPECT_EQ(figures.size(), 8u + 33u + 1u) << "the relay's six, the list's, HTTP's, the requests and the latency count";
  for (const auto& [name, shown] : figures) {
    ASSERT_TRUE(samples.contains(name)) << name.constData() << " is on the page but not in /metrics";
    // Compared as text, so "1" and "1.0" would differ.
    EXPECT_EQ(shown.value, samples.at(name)) << name.constData();
    EXPECT_EQ(shown.text, shown.value) << name.constData() << ": the page shows another figure than it carries";
  }
  // Not all zero: the figures above moved.
  EXPECT_EQ(figures.at("tabulim_relay_pairs_total").value, "1");
  // at() throws when the name is missing, which fails the test as well.
  EXPECT_EQ(figures.at("tabulim_requests_total{kind=\"mode\",status=\"ok\"}").value, "1");
  EXPECT_EQ(figures.at("tabulim_requests_total{kind=\"other\",status=\"refused\"}").value, "1");
}

}  // namespace
}  // namespace tabulim::server::testing
