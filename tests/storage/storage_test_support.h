#pragma once
// A program folder of its own for each test, with or without its "Dados" folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tabulim::testing {

struct ProgramFolder {
  explicit ProgramFolder(bool withDados = true) {
    if (withDados) QDir(dir.path()).mkpath(QStringLiteral("Dados"));
  }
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
