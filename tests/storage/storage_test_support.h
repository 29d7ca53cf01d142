#pragma once
// A program folder of its own for each test, with or without its "Dados" folder, and a
// user data folder of its own: usable, or (by default) one that cannot be made, so that
// without "Dados" the player's files have nowhere to go.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tabulim::testing {

struct ProgramFolder {
  explicit ProgramFolder(bool withDados = true, bool withUserData = false) {
    if (withDados) QDir(dir.path()).mkpath(QStringLiteral("Dados"));
    // A plain file where the user data folder would be blocks it even for root.
    if (!withUserData) {
      QFile blocker(UserDataHome());
      blocker.open(QIODevice::WriteOnly);
    }
    qputenv("XDG_DATA_HOME", UserDataHome().toLocal8Bit());
  }
  QString UserDataHome() const { return dir.path() + QStringLiteral("/data-home"); }
  // Where the player's files go when there is no usable "Dados".
  QString UserFile(const QString& file) const { return UserDataHome() + QStringLiteral("/tabulim/") + file; }
  QString Path() const { return dir.path(); }
  QString Dados(const QString& file) const { return dir.path() + QStringLiteral("/Dados/") + file; }
  void Put(const QString& file, const QByteArray& bytes) const {
    QFile f(Dados(file));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  QByteArray Get(const QString& file) const {
    QFile f(Dados(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
};

}  // namespace tabulim::testing
