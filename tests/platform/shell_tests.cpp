// The desktop shell hands web and file addresses to the desktop's opener and nothing else,
// and passes on the opener's word that nothing could open them.

#include "platform/shell.h"
#include "platform_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tabulim {
namespace {

// An opener first in PATH that writes down its argument and exits with the status asked.
class FakeOpener {
 public:
  explicit FakeOpener(int status) : path_(qgetenv("PATH")) {
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\nexit " + QByteArray::number(status) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir_.path().toLocal8Bit() + ':' + path_);
  }
  ~FakeOpener() { qputenv("PATH", path_); }
  QStringList Opened() const {
    QFile f(dir_.filePath(QStringLiteral("opened")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
  QByteArray path_;
};

TEST(DesktopShellTest, OpensOnlyWebAndFileAddresses) {
  testing::App();
  FakeOpener opener(0);
  DesktopShell shell;
  int ended = 0;
  const auto count = [&ended](bool) { ++ended; };
  EXPECT_TRUE(shell.Open(QUrl(QStringLiteral("https://example.org/tabulim.zip")), count));
  EXPECT_TRUE(shell.Open(QUrl(QStringLiteral("http://example.org/")), count));
  EXPECT_TRUE(shell.Open(QUrl::fromLocalFile(QStringLiteral("/opt/tabulim/tabul.html")), count));
  EXPECT_FALSE(shell.Open(QUrl(QStringLiteral("ftp://example.org/x")), count));
  EXPECT_FALSE(shell.Open(QUrl(QStringLiteral("smb://example.org/share/run.sh"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 3; }, 20000)) << "waited for the three openers to end";
  QStringList opened = opener.Opened();
  opened.sort();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("/opt/tabulim/tabul.html"), QStringLiteral("http://example.org/"),
                                 QStringLiteral("https://example.org/tabulim.zip")}));
}

TEST(DesktopShellTest, TellsWhetherTheOpenerFoundAnythingToOpenWith) {
  testing::App();
  // xdg-open's statuses: 0 opened, 3 no tool found, 4 the action failed.
  for (const auto& [status, found] : {std::pair{0, true}, std::pair{3, false}, std::pair{4, false}}) {
    SCOPED_TRACE(status);
    FakeOpener opener(status);
    DesktopShell shell;
    std::optional<bool> opened;
    ASSERT_TRUE(shell.Open(QUrl::fromLocalFile(QStringLiteral("/opt/tabulim/tabul.html")),
                           [&opened](bool value) { opened = value; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 20000)) << "waited for the opener to end";
    EXPECT_EQ(*opened, found);
  }
}

}  // namespace
}  // namespace tabulim
