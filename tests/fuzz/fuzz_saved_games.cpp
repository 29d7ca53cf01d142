// A saved-games file written by anyone, read as the open dialog reads it: the slots'
// names, then each game's text, labels, flags, level and position on a board.

#include "board/model/chess_model.h"
#include "storage/saved_games.h"
#include "storage/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tabulim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // In memory where the system offers it: every read opens the file.
  static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                  ? QStringLiteral("/dev/shm/tabulim-fuzz-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/tabulim-fuzz-XXXXXX"));
  static const bool made = QDir(folder.path()).mkpath(QStringLiteral("Dados"));
  if (!made) std::abort();
  {
    QFile file(DadosPath(folder.path(), QStringLiteral("tabulim.sav")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const SavedGamesStore store(folder.path());
  ChessModel board;
  for (int slot = 0; slot < SavedGamesStore::kSlots; ++slot) {
    const QString name = store.SlotName(slot, {});
    if (name.isEmpty()) continue;
    const QString text = store.GameText(name);
    store.NameLabel(name, 1);
    store.NameLabel(name, 2);
    if (text.isEmpty()) continue;
    const SavedGameReading saved = DecodeSavedGame(text);
    board.SetWhiteToMove(saved.whiteToMove);
    int level = 0;
    TrySettingToInt(saved.level, level);
    board.SetPosition(saved.position);
    if (board.Position().size() != 64) std::abort();
  }
  return 0;
}
