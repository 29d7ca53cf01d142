/*
 * Keeps each ended or set-aside game as a PGN file in a bounded folder, and reads its ending back
 * from a tag inside the file. MarkEnded and EndOf translate through the same table, so a game has
 * to be marked before Add if List is to know how it ended. The file name carries the time: Add
 * builds it, Files sorts by it and List parses it back. No index exists beside the folder; the
 * files are the whole state.
 */
#include "game/recent_games.h"

#include "storage/game_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace tabulim {

namespace {

// Stored inside the files, so with another name here EndOf would find no ending in the games
// already kept.
constexpr const char* kEndTag = "TabulimFim";
// The file's name is the moment the game was kept, so that names sort by age.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

struct EndingNames {
  GameEnding how;
  const char* tag;          // our own tag's value
  const char* termination;  // the standard tag's value
  const char* text;         // for the player
};

// Every GameEnding needs a row, since Names dereferences its search result directly. The tag
// column is what EndOf matches in stored files and must stay stable and unique; the text column is
// only shown and may change.
constexpr std::array<EndingNames, 8> kEndings{{
    {GameEnding::Mate, "mate", "normal", "xeque-mate"},
    {GameEnding::Stalemate, "afogamento", "normal", "afogamento"},
    {GameEnding::Repetition, "repeticao", "normal", "repetição de posição"},
    {GameEnding::NoMaterial, "material", "normal", "falta de material"},
    {GameEnding::Resignation, "desistencia", "normal", "desistência"},
    {GameEnding::AgreedDraw, "empate-combinado", "normal", "empate combinado"},
    {GameEnding::PeerLeft, "adversario-saiu", "abandoned", "o adversário saiu"},
    {GameEnding::SetAside, "deixada", "unterminated", "deixada de lado"},
}};

const EndingNames& Names(GameEnding how) {
  return *std::find_if(kEndings.begin(), kEndings.end(), [how](const EndingNames& e) { return e.how == how; });
}

}  // namespace

QString EndingText(GameEnding how) { return QString::fromUtf8(Names(how).text); }

void MarkEnded(PgnGame& game, const GameEnd& end) {
  const EndingNames& names = Names(end.how);
  game.result = end.result;
  game.SetTag("Termination", names.termination);
  game.SetTag(kEndTag, names.tag);
}

// Goes by our own tag because Termination is too coarse: mate, stalemate and resignation are all
// "normal" there. A game without the tag, or with a value not in the table, gives nullopt.
std::optional<GameEnd> EndOf(const PgnGame& game) {
  const std::string tag = game.Tag(kEndTag);
  for (const EndingNames& e : kEndings)
    if (tag == e.tag) return GameEnd{e.how, game.result};
  return std::nullopt;
}

// Tags and result are not compared, so a marked game still equals its unmarked copy. Lists of
// different length are unequal, so a game differs from its own continuation.
bool SameGame(const PgnGame& a, const PgnGame& b) {
  const auto same = [](const LegalMove& x, const LegalMove& y) {
    return x.from == y.from && x.to == y.to && x.promotion == y.promotion;
  };
  return a.startFen == b.startFen && std::equal(a.moves.begin(), a.moves.end(), b.moves.begin(), b.moves.end(), same);
}

RecentGames::RecentGames(QString folder) : folder_(std::move(folder)) {}

QStringList RecentGames::Files() const {
  // Oldest first, by name.
  return QDir(folder_).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name);
}

void RecentGames::Add(const PgnGame& game, const QDateTime& when) {
  const QDir dir(folder_);
  if (!dir.exists() && QFileInfo::exists(QFileInfo(dir.absolutePath()).absolutePath()))
    QDir().mkdir(dir.absolutePath());
  const QString stamp = when.toString(kStampFormat);
  QString path;
  // The first try ends in "-00", the next in "-01", so two games kept in the same millisecond get
  // separate files that still sort in order.
  for (int n = 0; path.isEmpty() || QFileInfo::exists(path); ++n)
    path = folder_ + stamp + QStringLiteral("-%1.pgn").arg(n, 2, 10, QChar('0'));
  GameFiles::Write(path, QByteArray::fromStdString(WritePgn(game)));
  const QStringList files = Files();
  // With 52 files and kKept at 50, i takes the values 0 and 1, so the two oldest go. The new file
  // is written first: a write that throws removes nothing.
  for (qsizetype i = 0; i + kKept < files.size(); ++i) GameFiles::Remove(folder_ + files[i]);
}

std::optional<PgnGame> RecentGames::Read(const QString& path) {
  const auto bytes = GameFiles::Read(path);
  if (!bytes) return std::nullopt;
  PgnReading read = ReadPgn(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
  // One file stands for one game, so a file with none or with several is refused like a damaged
  // one.
  if (read.error || read.games.size() != 1) return std::nullopt;
  return std::move(read.games.front());
}

std::vector<RecentGames::Entry> RecentGames::List() const {
  std::vector<Entry> entries;
  const QStringList files = Files();
  for (auto name = files.crbegin(); name != files.crend(); ++name) {
    const QString path = folder_ + *name;
    const auto game = Read(path);
    if (!game) continue;
    Entry e;
    e.path = path;
    // The format and the stamp it makes are both 19 characters long, so this cuts off the
    // "-00.pgn" part. A change of format must keep the two lengths equal.
    e.when = QDateTime::fromString(name->left(kStampFormat.size()), kStampFormat);
    e.white = QString::fromStdString(game->Tag("White"));
    e.black = QString::fromStdString(game->Tag("Black"));
    e.result = QString::fromStdString(game->result);
    if (const auto end = EndOf(*game)) e.ending = end->how;
    // A game from a position with black to move counts its first move whole.
    const bool blackFirst = game->startFen.find(" b ") != std::string::npos;
    // Rounds half moves up to full ones: 5 from the usual start give (5 + 0 + 1) / 2 = 3, and 4
    // with black to move first give (4 + 1 + 1) / 2 = 3.
    e.moves = (static_cast<int>(game->moves.size()) + (blackFirst ? 1 : 0) + 1) / 2;
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tabulim
