// The desktop shell hands web and file addresses to their handlers and nothing else.

#include "platform/shell.h"
#include "platform_test_support.h"

#include <QDesktopServices>
#include <QObject>

#include <gtest/gtest.h>

namespace tabulim {
namespace {

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

TEST(DesktopShellTest, OpensOnlyWebAndFileAddresses) {
  testing::App();
  UrlCatcher catcher;
  const char* schemes[] = {"http", "https", "file", "ftp", "smb"};
  for (const char* scheme : schemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");

  DesktopShell shell;
  const QList<QUrl> wanted = {QUrl(QStringLiteral("https://example.org/tabulim.zip")),
                              QUrl(QStringLiteral("http://example.org/")),
                              QUrl::fromLocalFile(QStringLiteral("/opt/tabulim/tabul.chm"))};
  for (const QUrl& url : wanted) shell.Open(url);
  shell.Open(QUrl(QStringLiteral("ftp://example.org/x")));
  shell.Open(QUrl(QStringLiteral("smb://example.org/share/run.sh")));
  EXPECT_EQ(catcher.opened, wanted);

  for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace
}  // namespace tabulim

#include "shell_tests.moc"
