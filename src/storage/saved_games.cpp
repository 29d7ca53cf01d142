/*
 * Turns a board snapshot into one line of text and back, and keeps such texts in an INI file. A
 * slot holds only a name; that name is the key to the game text and the two labels, so reading
 * goes from SlotName to GameText to DecodeSavedGame. Save does not check the name itself:
 * NameProblem and LabelKeyClash are there for the caller to ask first.
 */
#include "storage/saved_games.h"

#include "platform/windows1252.h"
#include "storage/game_files.h"
#include "storage/settings_store.h"

namespace tabulim {

namespace {

// Written as "save", read as "Save": sections match without case.
const QString kSlotsWritten = QStringLiteral("save");
const QString kSlotsRead = QStringLiteral("Save");
const QString kGames = QStringLiteral("Game");

QString SlotKey(int slot) { return QStringLiteral("Game%1").arg(slot); }
// The number is filled in before the name is joined, so a "%1" inside a name stays as typed.
QString LabelKey(const QString& name, int which) { return name + QStringLiteral("N%1").arg(which); }
QString Flag(bool value) { return value ? QStringLiteral("T") : QStringLiteral("F"); }

}  // namespace

QString EncodeSavedGame(const SavedGame& game) {
  // One character for the level keeps the position at character 6.
  const int level = game.level >= 0 && game.level <= 9 ? game.level : 0;
  // "TFFT3" before the position means that the computer plays White, White is to move and the
  // level is 3. A level of 12 is written as 0.
  return Flag(game.computerPlaysWhite) + Flag(game.computerPlaysBlack) + Flag(game.whiteOnTop) +
         Flag(game.whiteToMove) + QString::number(level) + game.position;
}

SavedGameReading DecodeSavedGame(const QString& text) {
  const auto flag = [&](qsizetype at) { return text.size() > at && text[at] == QLatin1Char('T'); };
  SavedGameReading read;
  read.computerPlaysWhite = flag(0);
  read.computerPlaysBlack = flag(1);
  read.whiteOnTop = flag(2);
  read.whiteToMove = flag(3);
  read.level = text.mid(4, 1);
  // One byte per character keeps each square at its index; a text of five characters or fewer
  // gives an empty position.
  read.position = text.mid(5).toLatin1().toStdString();
  return read;
}

SavedGamesStore::SavedGamesStore(const PlayerFiles& files)
    : ini_(files.ToWrite(QStringLiteral("tabulim.sav")), files.Fallback(QStringLiteral("tabulim.sav"))),
      files_(files) {}

SavedGamesStore::SavedGamesStore(const QString& programFolder) : SavedGamesStore(PlayerFiles::Locate(programFolder)) {}

QString SavedGamesStore::SlotName(int slot, const QString& def) const {
  return ini_.Read(kSlotsRead, SlotKey(slot), def);
}

int SavedGamesStore::FindSlot(const QString& name) const {
  // An empty slot reads as an empty name, so searching for an empty name finds the first empty
  // slot.
  for (int slot = 0; slot < kSlots; ++slot)
    if (SlotName(slot, {}) == name) return slot;
  return -1;
}

QString SavedGamesStore::GameText(const QString& name) const { return ini_.Read(kGames, name, {}); }

QString SavedGamesStore::NameLabel(const QString& name, int which) const {
  return ini_.Read(kGames, LabelKey(name, which), {});
}

void SavedGamesStore::Save(int slot, const QString& name, const QString& text, const QString& upper,
                           const QString& lower) const {
  // A label is the name the scoreboard showed, a peer's nick among them: kept on one line.
  const auto oneLine = [](QString label) {
    // WriteAll refuses the whole save over one such character, so a label is mended here, while a
    // name or text holding one still raises.
    for (QChar& c : label)
      if (c == '\r' || c == '\n' || c == QChar(0)) c = ' ';
    return label;
  };
  ini_.WriteAll({{kSlotsWritten, SlotKey(slot), name},
                 {kGames, name, text},
                 {kGames, LabelKey(name, 1), oneLine(upper)},
                 {kGames, LabelKey(name, 2), oneLine(lower)}});
}

void SavedGamesStore::Delete(int slot, const QString& name) const {
  // A slot of -1, as FindSlot returns it, removes the game text alone.
  if (slot >= 0) ini_.Remove(kSlotsRead, SlotKey(slot));
  ini_.Remove(kGames, name);
  // Last, so that an exception from the removals above leaves the record in place.
  if (slot >= 0) GameFiles::Remove(GameFiles(files_).RecordPath(slot));
}

QString SavedGamesStore::NameProblem(const QString& name) {
  if (name.trimmed().isEmpty()) return QStringLiteral("Informe um nome para o jogo.");
  // The file drops blanks around keys and values, and quotes around values.
  if (name.front().isSpace() || name.back().isSpace())
    return QStringLiteral("O nome não pode começar nem terminar com espaço.");
  for (const QChar c : name) {
    // As a key, "A=B" would be read as "A", and "[A]" would open a section.
    if (c == '=' || c == '[' || c == ']') return QStringLiteral("O nome não pode conter os caracteres =, [ ou ].");
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return QStringLiteral("O nome não pode conter quebras de linha.");
  }
  // The slot's value would come back without its quotes while the key in "Game" keeps them, so the
  // name read from the slot would no longer find its game.
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
    return QStringLiteral("O nome não pode estar entre aspas.");
  if (FromWindows1252(ToWindows1252(name)) != name)
    return QStringLiteral("O nome contém caracteres que não podem ser gravados no arquivo de jogos salvos.");
  // Read cuts a value at this length, so a longer name would come back shortened.
  if (name.size() > IniFile::kMaxValue) return QStringLiteral("O nome é longo demais.");
  return {};
}

bool SavedGamesStore::SameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// With "Ana" and "AnaN1", the second game's text would land on the key of the first one's upper
// label. Both directions are tried, so the order of the names does not matter.
bool SavedGamesStore::LabelKeyClash(const QString& a, const QString& b) {
  for (int which = 1; which <= 2; ++which)
    if (SameKey(a, LabelKey(b, which)) || SameKey(b, LabelKey(a, which))) return true;
  return false;
}

}  // namespace tabulim
