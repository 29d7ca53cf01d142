/*
 * Turns the board's game and its context into tagged PGN and reads both back. ArchiveGame puts the
 * context in tags that start with "Tabulim", beside the standard ones; ContextOf reads the same
 * tags and gives up the whole context when a required one does not read. ExportedGame strips tags
 * by that prefix, so no context can be read from its result. PgnBytes and ReadArchive convert
 * between games and file bytes.
 */
#include "game/game_archive.h"

#include "board/model/chess_model.h"

#include <QStringList>

namespace tabulim {

namespace {

// These names are the saved format, shared by the writer and the reader: renaming one makes
// existing files unreadable, and one without the "Tabulim" prefix would stay in exported games.
constexpr const char* kComputer = "TabulimComputador";
constexpr const char* kWhiteOnTop = "TabulimBrancasEmCima";
constexpr const char* kLevel = "TabulimNivel";
constexpr const char* kNameUp = "TabulimNomeCima";
constexpr const char* kNameDown = "TabulimNomeBaixo";
constexpr const char* kLocal = "TabulimJogador";
constexpr const char* kOpponent = "TabulimAdversario";
constexpr const char* kScore = "TabulimPlacar";
constexpr const char* kTime = "TabulimTempo";
constexpr const char* kMode = "TabulimModo";
constexpr const char* kShown = "TabulimLanceVisto";

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Empty, non-numeric or overflowing text gives nullopt, so callers can tell a bad tag from a real
// 0.
std::optional<int> Number(const std::string& text) {
  bool ok = false;
  const int value = FromUtf8(text).toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

PgnGame ArchiveGame(const ChessModel& board, const QString& startFen, const GameContext& c, QDate date) {
  PgnGame game = GameFromModel(board, Utf8(startFen));
  // The labels belong to screen positions, not colours, so the orientation decides which one names
  // White.
  const QString whiteLabel = c.whiteOnTop ? c.nameUp : c.nameDown;
  const QString blackLabel = c.whiteOnTop ? c.nameDown : c.nameUp;
  game.SetTag("Event", c.online ? "Partida on-line" : "Partida Tabulim");
  game.SetTag("Site", "Tabulim");
  game.SetTag("Date", Utf8(date.toString(QStringLiteral("yyyy.MM.dd"))));
  game.SetTag("Round", "-");
  game.SetTag("White", Utf8(c.computerPlaysWhite ? ComputerPlayerName(c.opponent, c.level) : whiteLabel));
  game.SetTag("Black", Utf8(c.computerPlaysBlack ? ComputerPlayerName(c.opponent, c.level) : blackLabel));
  const char* computer = c.computerPlaysWhite ? (c.computerPlaysBlack ? "ambas" : "brancas")
                                              : (c.computerPlaysBlack ? "pretas" : "nenhuma");
  game.SetTag(kComputer, computer);
  game.SetTag(kWhiteOnTop, c.whiteOnTop ? "1" : "0");
  game.SetTag(kLevel, std::to_string(c.level));
  game.SetTag(kNameUp, Utf8(c.nameUp));
  game.SetTag(kNameDown, Utf8(c.nameDown));
  game.SetTag(kLocal, Utf8(c.localName));
  game.SetTag(kOpponent, Utf8(c.opponentName));
  game.SetTag(kScore, std::to_string(c.localScore) + "-" + std::to_string(c.opponentScore));
  game.SetTag(kTime, std::to_string(c.elapsedSeconds));
  game.SetTag(kMode, c.online ? "on-line" : "off-line");
  game.SetTag(kShown, std::to_string(c.shownPly));
  // With two persons playing there is no opponent to record.
  if (c.computerPlaysWhite || c.computerPlaysBlack) WriteOpponentTags(game, c.opponent);
  return game;
}

std::optional<GameContext> ContextOf(const PgnGame& game) {
  GameContext c;
  const std::string computer = game.Tag(kComputer);
  // These words must match the ones ArchiveGame writes; "nenhuma" leaves both flags false, and
  // anything else is refused.
  if (computer == "ambas") c.computerPlaysWhite = c.computerPlaysBlack = true;
  else if (computer == "brancas") c.computerPlaysWhite = true;
  else if (computer == "pretas") c.computerPlaysBlack = true;
  else if (computer != "nenhuma") return std::nullopt;
  const std::string top = game.Tag(kWhiteOnTop);
  if (top != "0" && top != "1") return std::nullopt;
  c.whiteOnTop = top == "1";
  const auto level = Number(game.Tag(kLevel));
  const auto time = Number(game.Tag(kTime));
  // A score of 2 to 1 is stored as "2-1" and must split into exactly two parts; a negative number
  // would add a third and be refused.
  const QStringList score = FromUtf8(game.Tag(kScore)).split('-');
  if (!level || *level < 0 || *level > 6 || !time || *time < 0 || score.size() != 2) return std::nullopt;
  bool okLocal = false, okOpponent = false;
  c.localScore = score[0].toInt(&okLocal);
  c.opponentScore = score[1].toInt(&okOpponent);
  if (!okLocal || !okOpponent) return std::nullopt;
  c.level = *level;
  c.elapsedSeconds = *time;
  c.nameUp = FromUtf8(game.Tag(kNameUp));
  c.nameDown = FromUtf8(game.Tag(kNameDown));
  c.localName = FromUtf8(game.Tag(kLocal));
  c.opponentName = FromUtf8(game.Tag(kOpponent));
  const std::string mode = game.Tag(kMode);
  if (mode != "on-line" && mode != "off-line") return std::nullopt;
  c.online = mode == "on-line";
  const auto shown = Number(game.Tag(kShown));
  // Unlike the tags above, a bad value here does not refuse the context: with 40 moves, 0 to 40
  // are kept, while 41 becomes -1, the end.
  c.shownPly = shown && *shown >= 0 && *shown <= static_cast<int>(game.moves.size()) ? *shown : -1;
  c.opponent = ReadOpponentTags(game);
  return c;
}

PgnGame ExportedGame(PgnGame game) {
  // Searching from position 0 matches the prefix only at the start of the name. The game was
  // passed by value, so the caller's keeps its tags.
  std::erase_if(game.tags, [](const auto& tag) { return tag.first.rfind("Tabulim", 0) == 0; });
  return game;
}

QByteArray PgnBytes(const PgnGame& game) { return QByteArray::fromStdString(WritePgn(game)); }

ArchiveReading ReadArchive(const QByteArray& text) {
  ArchiveReading reading;
  // The view borrows the bytes of `text`, which outlives the call.
  PgnReading read = ReadPgnOrFen(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (read.error) reading.error = FromUtf8(PgnErrorText(*read.error));
  else reading.games = std::move(read.games);
  return reading;
}

}  // namespace tabulim
