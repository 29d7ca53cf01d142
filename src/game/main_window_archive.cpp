// Whole games: the game in progress kept in "Dados" after every move and resumed at
// start-up, PGN to and from files and the clipboard.

#include "board/model/fen.h"
#include "game/main_window.h"
#include "design/picture_box.h"
#include "platform/message_boxes.h"
#include "platform/tabulim_error.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTime>

namespace tabulim {

namespace {

const QString kImportCaption = QStringLiteral("Importar PGN");
const QString kExportCaption = QStringLiteral("Exportar PGN");
const QString kPgnFilter = QStringLiteral("Partidas PGN (*.pgn);;Todos os arquivos (*)");
// "0" when the player asked not to be asked before a game in progress is replaced.
const QString kAskBeforeReplacing = QStringLiteral("PerguntarAoAbandonar");

// Half-move index of an entry of the record.
int EntryIndex(int moveNumber, bool white) { return 2 * moveNumber + (white ? 0 : 1); }

QString GameTitle(const PgnGame& game, int index) {
  auto tag = [&](const char* name) {
    const QString v = QString::fromStdString(game.Tag(name));
    return v.isEmpty() ? QStringLiteral("?") : v;
  };
  return QStringLiteral("%1. %2 × %3 — %4, %5 (%6)")
      .arg(index + 1)
      .arg(tag("White"), tag("Black"), tag("Event"), tag("Date"), QString::fromStdString(game.result));
}

// The start as the board took it: rights its placement cannot hold are dropped, the
// counts kept.
QString MendedFen(const std::string& fen) {
  const auto start = ParseFen(fen);
  if (!start) return QString::fromStdString(fen);
  ChessModel scratch;
  LoadFen(scratch, *start);
  std::string mended = ToFen(scratch);
  mended.resize(mended.rfind(' '));
  mended.resize(mended.rfind(' ') + 1);
  return QString::fromStdString(mended + std::to_string(start->halfMoveClock) + ' ' +
                                std::to_string(start->fullMoveNumber));
}

}  // namespace

int TForm1::ShownPly() const {
  const TChessBrd& b = *ChessBrd1;
  if (b.LastMove() == b.FirstMove() && b.LastWhite() == b.FirstWhite()) return 0;
  return EntryIndex(b.CurrentMove(), b.WhiteToMove()) - EntryIndex(b.FirstMove(), b.FirstWhite());
}

QString TForm1::StartFen() const {
  if (startFen_.isEmpty()) return {};
  // Any new game since the loading started from elsewhere: the FEN then no longer applies.
  const auto loaded = ParseFen(startFen_.toStdString());
  if (!loaded) return {};
  ChessModel scratch;
  LoadFen(scratch, *loaded);
  const std::string recorded = GameFromModel(*ChessBrd1).startFen;
  return ToFen(scratch) == (recorded.empty() ? std::string(kStartFen) : recorded) ? startFen_ : QString();
}

GameContext TForm1::CurrentContext() const {
  GameContext c;
  c.computerPlaysWhite = ChessBrd1->ComputerPlaysWhite();
  c.computerPlaysBlack = ChessBrd1->ComputerPlaysBlack();
  c.whiteOnTop = ChessBrd1->WhiteOnTop();
  c.level = state_.Level;
  c.nameUp = nameUp_;
  c.nameDown = nameDown_;
  c.localName = state_.LocalName;
  c.opponentName = state_.OpponentName;
  c.localScore = state_.LocalScore;
  c.opponentScore = state_.OpponentScore;
  const QTime start = state_.GameStartTime;
  c.elapsedSeconds = start.isValid() ? (start.secsTo(QTime::currentTime()) + 86400) % 86400 : 0;
  c.online = state_.Link.Online();
  c.shownPly = ShownPly();
  c.opponent = GameOpponent();
  return c;
}

PgnGame TForm1::CurrentGame() const {
  PgnGame game = ArchiveGame(*ChessBrd1, StartFen(), CurrentContext(), QDate::currentDate());
  if (BoardGameKept(game)) MarkEnded(game, kept_->end);
  return game;
}

bool TForm1::BoardGameKept(const PgnGame& game) const { return kept_ && SameGame(game, kept_->game); }

void TForm1::KeepGame(const GameEnd& end, bool online) {
  GameContext context = CurrentContext();
  context.online = online;
  PgnGame game = ArchiveGame(*ChessBrd1, StartFen(), context, QDate::currentDate());
  // At a mate the board has not yet recorded the position its last move made: the piece
  // a pawn became is read from the board.
  if (!game.moves.empty() && game.moves.back().promotion != '\0') {
    const char piece = ChessBrd1->PieceAt(game.moves.back().to);
    if (piece != ' ') game.moves.back().promotion = static_cast<char>(QChar::fromLatin1(piece).toLower().toLatin1());
  }
  kept_ = KeptGame{end, game};
  MarkEnded(game, end);
  const QByteArray bytes = PgnBytes(game);
  QString failed;
  // The game in progress first: a program killed from here on resumes nothing.
  for (const QString& path : {files_.InProgressPath(), files_.LastGamePath()}) {
    try {
      GameFiles::Write(path, bytes);
    } catch (const TabulimError&) {
      failed = path;
    }
  }
  try {
    RecentGames(files_.RecentFolder()).Add(game, QDateTime::currentDateTime());
  } catch (const TabulimError&) {
    failed = files_.RecentFolder();
  }
  if (!failed.isEmpty()) DataNotKept(failed);
}

void TForm1::ReplaceGame(std::function<void()> replace) {
  const PgnGame game = CurrentGame();
  const bool kept = state_.Link.Online() || game.moves.empty() || BoardGameKept(game);
  auto go = [this, kept, result = game.result, replace = std::move(replace)] {
    if (!kept) KeepGame({GameEnding::SetAside, result}, false);
    replace();
  };
  // A game over on the board is lost to nobody: it is kept without a question.
  if (kept || game.result != "*" || settings_.ReadConfig(kAskBeforeReplacing, QStringLiteral("1")) == "0") return go();
  // Only a "Sim" is remembered: a remembered "Não" would leave the player no way to
  // start another game.
  Platform().boxes->Ask(QStringLiteral("Abandonar a partida em andamento?"), QStringLiteral("Tabulim"),
                        QStringLiteral("Não perguntar de novo"),
                        [window = QPointer<TForm1>(this), go](bool yes, bool checked) {
                          if (!window || !yes) return;
                          window->Guarded([&] {
                            if (checked) window->settings_.WriteConfig(kAskBeforeReplacing, QStringLiteral("0"));
                            go();
                          });
                        });
}

void TForm1::OpenRecentGame(const PgnGame& game) {
  // A game without our own tags (another program's) is named by its players.
  GameContext c = ContextOf(game).value_or(GameContext{});
  if (!ContextOf(game)) {
    c.nameUp = QString::fromStdString(game.Tag("Black"));
    c.nameDown = QString::fromStdString(game.Tag("White"));
  }
  const auto end = EndOf(game);
  const bool unfinished = game.result == "*" && (!end || end->how == GameEnding::SetAside);
  // What cannot go on as it was (a game that ended, an on-line one) is for stepping through.
  const bool playOn = unfinished && !c.online;
  if (!playOn) {
    c.computerPlaysWhite = c.computerPlaysBlack = false;
    c.shownPly = -1;
  }
  c.online = false;
  c.elapsedSeconds = 0;
  if (!RestoreGame(game, c)) {
    Platform().boxes->Inform(QStringLiteral("Não foi possível abrir a partida: o arquivo está danificado."),
                             QStringLiteral("Tabulim"));
    return;
  }
  // It is kept already, as it came back: replacing it again keeps no second copy.
  kept_ = KeptGame{end.value_or(GameEnd{GameEnding::SetAside, game.result}),
                   ArchiveGame(*ChessBrd1, StartFen(), CurrentContext(), QDate::currentDate())};
  const QString ended =
      end ? QStringLiteral("Partida encerrada: ") + EndingText(end->how) : QStringLiteral("Partida encerrada");
  Label1->setText(playOn ? QStringLiteral("Partida retomada") : ended);
  ScheduleAutosave();
}

bool TForm1::LoadWholeGame(const PgnGame& game, int shownPly) {
  TChessBrd& board = *ChessBrd1;
  // The stop every opening of a game makes, whatever the thinking does.
  board.NewGame();
  if (!LoadGame(board, game)) {
    board.NewGame();
    startFen_.clear();
    RefillMoveList();
    return false;
  }
  startFen_ = MendedFen(game.startFen);
  const int total = static_cast<int>(game.moves.size());
  for (int ply = total; shownPly >= 0 && ply > shownPly; --ply) board.TakeBackMove();
  RefillMoveList();
  return true;
}

bool TForm1::RestoreGame(const PgnGame& game, const GameContext& c) {
  TChessBrd& board = *ChessBrd1;
  board.NewGame();
  board.SetComputerPlaysWhite(c.computerPlaysWhite);
  board.SetComputerPlaysBlack(c.computerPlaysBlack);
  board.SetWhiteOnTop(c.whiteOnTop);
  if (!LoadWholeGame(game, c.shownPly)) return false;
  state_.Level = BoundedLevel(c.level);
  state_.LocalName = c.localName;
  state_.OpponentName = c.opponentName;
  state_.LocalScore = c.localScore;
  state_.OpponentScore = c.opponentScore;
  state_.GameStartTime = QTime::currentTime().addSecs(-c.elapsedSeconds);
  ShowNames(c.nameUp, c.nameDown);
  AjeitaForm();
  Panel1->setEnabled(true);
  ExibePlacar();
  Label1->clear();
  board.SetSearchDepth(ChooseSearchDepth());
  PlayAgainst(c.computerPlaysWhite || c.computerPlaysBlack ? c.opponent : OpponentRecord{});
  ExibePlacar();
  TimerPG->start();
  if (ComputerToMove()) StartComputer();
  return true;
}

SavedGame TForm1::Snapshot() const {
  const TChessBrd& board = *ChessBrd1;
  SavedGame game;
  game.computerPlaysWhite = board.ComputerPlaysWhite();
  game.computerPlaysBlack = board.ComputerPlaysBlack();
  game.whiteOnTop = board.WhiteOnTop();
  game.whiteToMove = board.WhiteToMove();
  game.level = state_.Level;
  game.position = QString::fromLatin1(board.Position().c_str());
  return game;
}

void TForm1::OpenSnapshot(const SavedGameReading& saved, const QString& nameUp, const QString& nameDown) {
  TChessBrd& board = *ChessBrd1;
  board.NewGame();
  // A snapshot knows only a level of the built-in engine.
  PlayAgainst({});
  board.SetComputerPlaysWhite(saved.computerPlaysWhite);
  board.SetComputerPlaysBlack(saved.computerPlaysBlack);
  board.SetWhiteOnTop(saved.whiteOnTop);
  board.SetWhiteToMove(saved.whiteToMove);
  // A level that is no digit ends the opening here, with the error box.
  state_.Level = BoundedLevel(SettingToInt(saved.level));
  const bool whiteOnTop = board.WhiteOnTop();
  Img_UP->SetPicture(DesignPicture(whiteOnTop ? QStringLiteral("ImgBranca") : QStringLiteral("ImgPreta")));
  Img_Down->SetPicture(DesignPicture(whiteOnTop ? QStringLiteral("ImgPreta") : QStringLiteral("ImgBranca")));
  board.SetPosition(saved.position);
  ShowNames(nameUp, nameDown);
  LBST_UP->clear();
  LBST_Down->clear();
  const QString cpu = QStringLiteral("CPU");
  if (board.ComputerPlaysWhite()) (whiteOnTop ? LBST_UP : LBST_Down)->setText(cpu);
  if (board.ComputerPlaysBlack()) (whiteOnTop ? LBST_Down : LBST_UP)->setText(cpu);
  ListBox1->clear();
}

void TForm1::DataNotKept(const QString& path) {
  if (dataNotKeptTold_) return;
  dataNotKeptTold_ = true;
  Platform().boxes->Inform(QStringLiteral("Não foi possível gravar na pasta ") +
                               QDir::toNativeSeparators(QFileInfo(path).absolutePath()) +
                               QStringLiteral(".\r\rVocê pode jogar normalmente, mas suas opções e jogos "
                                              "não serão salvos."),
                           QStringLiteral("Tabulim"));
}

void TForm1::Autosave() {
  autosavePending_ = false;
  try {
    GameFiles::Write(files_.InProgressPath(), PgnBytes(CurrentGame()));
  } catch (const TabulimError&) {
    DataNotKept(files_.InProgressPath());
  }
}

// After the move is complete: the board reports it before its promotion, its en passant
// capture and its castled rook are on the board.
void TForm1::ScheduleAutosave() {
  if (autosavePending_) return;
  autosavePending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (autosavePending_) Autosave();
  });
}

bool TForm1::OfferResume() {
  const QString path = files_.InProgressPath();
  const auto bytes = GameFiles::Read(path);
  if (!bytes) return false;
  const ArchiveReading read = ReadArchive(*bytes);
  std::optional<GameContext> context;
  if (read.error.isEmpty() && read.games.size() == 1) context = ContextOf(read.games[0]);
  auto damaged = [&](const QString& why) {
    GameFiles::Move(path, files_.DamagedPath());
    Platform().boxes->Inform(
        QStringLiteral("A partida anterior não pôde ser recuperada: o arquivo ") + QDir::toNativeSeparators(path) +
            QStringLiteral(" está danificado") +
            (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + why + QStringLiteral(").")) +
            QStringLiteral("\r\rUm novo jogo será iniciado."),
        QStringLiteral("Tabulim"));
    return false;
  };
  if (!context) return damaged(read.error);
  const PgnGame& game = read.games.front();
  // A finished game, and an on-line one (no peer to go on with), is kept as a record only.
  if (game.moves.empty()) return false;
  // A game that ended was kept when it ended; any other is set aside now.
  const auto setAside = [&] {
    GameFiles::Move(path, files_.LastGamePath());
    if (game.result != "*" || EndOf(game)) return false;
    PgnGame aside = game;
    MarkEnded(aside, {GameEnding::SetAside, "*"});
    try {
      RecentGames(files_.RecentFolder()).Add(aside, QDateTime::currentDateTime());
    } catch (const TabulimError&) {
      DataNotKept(files_.RecentFolder());
    }
    return false;
  };
  if (context->online || game.result != "*" || EndOf(game)) return setAside();
  if (!Platform().boxes->Confirm(QStringLiteral("Continuar a partida anterior?"), QStringLiteral("Tabulim")))
    return setAside();
  if (!RestoreGame(game, *context)) return damaged({});
  return true;
}

void TForm1::ImportGameText(const QByteArray& text, std::function<void()> imported) {
  MessageBoxes& boxes = *Platform().boxes;
  if (state_.Link.Online()) {
    boxes.Inform(QStringLiteral("Durante uma partida on-line não é possível importar outra partida."), kImportCaption);
    return;
  }
  const ArchiveReading read = ReadArchive(text);
  if (!read.error.isEmpty()) {
    boxes.Inform(QStringLiteral("Não foi possível importar a partida.\r\r") + read.error, kImportCaption);
    return;
  }
  std::size_t index = 0;
  if (read.games.size() > 1) {
    QStringList titles;
    for (std::size_t i = 0; i < read.games.size(); ++i) titles << GameTitle(read.games[i], static_cast<int>(i));
    const auto chosen =
        boxes.Choose(kImportCaption, QStringLiteral("Há %1 partidas. Escolha uma:").arg(read.games.size()), titles);
    if (!chosen || *chosen < 0 || static_cast<std::size_t>(*chosen) >= read.games.size()) return;
    index = static_cast<std::size_t>(*chosen);
  }
  // The game goes on as the new game dialog was last set: against the computer, or
  // between two players.
  GameContext c;
  c.level = state_.Level;
  if (settings_.ReadConfig(QStringLiteral("T_J"), QStringLiteral("1")) == QStringLiteral("1")) {
    c.computerPlaysWhite = !state_.PlayWhite;
    c.computerPlaysBlack = state_.PlayWhite;
    c.whiteOnTop = !state_.WhiteAtBottom;
    c.localName = state_.LocalName.isEmpty() ? QStringLiteral("Jogador") : state_.LocalName;
    c.opponentName = QStringLiteral("CPU ");
    c.opponent = ChosenOpponent(state_);
  } else {
    c.localName = state_.Player1Name;
    c.opponentName = state_.Player2Name;
  }
  ReplaceGame([this, game = read.games[index], c, imported = std::move(imported)] {
    if (!RestoreGame(game, c)) return;
    Label1->setText(QStringLiteral("Partida importada"));
    ScheduleAutosave();
    if (imported) imported();
  });
}

void TForm1::ImportPgn(std::function<void()> imported) {
  MessageBoxes& boxes = *Platform().boxes;
  const auto path = boxes.ChooseFile(false, kImportCaption, QDir::homePath(), kPgnFilter);
  if (!path) return;
  const auto bytes = GameFiles::Read(*path);
  if (!bytes) {
    boxes.Inform(QStringLiteral("Não foi possível ler o arquivo ") + QDir::toNativeSeparators(*path) + '.',
                 kImportCaption);
    return;
  }
  ImportGameText(*bytes, std::move(imported));
}

bool TForm1::ExportPgn() {
  MessageBoxes& boxes = *Platform().boxes;
  const auto chosen =
      boxes.ChooseFile(true, kExportCaption, QDir::homePath() + QStringLiteral("/partida.pgn"), kPgnFilter);
  if (!chosen) return false;
  QString path = *chosen;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pgn");
  try {
    GameFiles::Write(path, PgnBytes(ExportedGame(CurrentGame())));
  } catch (const TabulimError&) {
    boxes.Inform(QStringLiteral("Não foi possível gravar o arquivo ") + QDir::toNativeSeparators(path) + '.',
                 kExportCaption);
    return false;
  }
  return true;
}

void TForm1::CopyPgn() {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(PgnBytes(ExportedGame(CurrentGame()))));
}

void TForm1::CopyFen() {
  std::string fen = ToFen(*ChessBrd1);
  // The model counts moves from 1; a game loaded from a FEN goes on from its number.
  if (const auto start = ParseFen(StartFen().toStdString()); start && start->fullMoveNumber > 1) {
    fen.resize(fen.rfind(' ') + 1);
    fen += std::to_string(start->fullMoveNumber - 1 + ChessBrd1->CurrentMove());
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(fen));
}

void TForm1::PasteGame() { ImportGameText(QGuiApplication::clipboard()->text().toUtf8()); }

}  // namespace tabulim
