#pragma once
// What a player's data folder keeps of the games: the game in progress, the last game
// and the recent games, read back as PGN.

#include "board/model/pgn.h"
#include "game/recent_games.h"
#include "../storage/storage_test_support.h"

#include <QDir>

#include <optional>
#include <vector>

namespace tabulim::testing {

struct KeptGames {
  std::optional<PgnGame> inProgress, last;
  std::vector<PgnGame> recent;  // oldest first
};

inline std::optional<PgnGame> PgnFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  PgnReading read = ReadPgn(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (read.error || read.games.size() != 1) return std::nullopt;
  return std::move(read.games.front());
}

inline KeptGames Kept(const ProgramFolder& folder) {
  KeptGames kept{PgnFile(folder.Dados("partida-em-curso.pgn")), PgnFile(folder.Dados("ultima-partida.pgn")), {}};
  const QDir recent(folder.Dados("recentes"));
  for (const QString& name : recent.entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name))
    if (auto game = PgnFile(recent.filePath(name))) kept.recent.push_back(std::move(*game));
  return kept;
}

// Copies the player's games of one folder into another, as the same player starting again
// (the settings go to the new game's constructor).
inline void CopyPlayerFiles(const ProgramFolder& from, const ProgramFolder& to) {
  QDir().mkpath(to.Dados("recentes"));
  for (const QString& file : {QStringLiteral("partida-em-curso.pgn"), QStringLiteral("ultima-partida.pgn")})
    if (QFile::exists(from.Dados(file))) QFile::copy(from.Dados(file), to.Dados(file));
  const QDir recent(from.Dados("recentes"));
  for (const QString& name : recent.entryList(QDir::Files))
    QFile::copy(recent.filePath(name), to.Dados(QStringLiteral("recentes/") + name));
}

}  // namespace tabulim::testing
