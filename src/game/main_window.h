#pragma once
// The main window: the board, the picture menus, the scoreboard, the move list, the chat
// of on-line games and the two peer sockets. It owns the shared state of all windows
// and hands it to the windows it works with.

#include "board/view/chess_brd.h"
#include "game/game_archive.h"
#include "game/game_control_state.h"
#include "game/game_players.h"
#include "game/game_start.h"
#include "game/main_view.h"
#include "game/recent_games.h"
#include "game/peer_session.h"
#include "game/search_depth.h"
#include "platform/services.h"
#include "protocol/lobby_messages.h"
#include "platform/sound.h"
#include "storage/game_files.h"
#include "storage/settings_store.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QToolButton;

namespace tabulim {

class EngineOpponent;
class PictureBox;
struct Scoreboard;
class TFrmNovoJogo;
class TInet;
class TWinsock;

class TForm1 : public QWidget, public MainView, private PeerView, private GameStartSteps {
  Q_OBJECT
 public:
  // `programFolder` holds "Dados" and the sounds; empty means the executable's folder.
  explicit TForm1(const QString& programFolder = {}, Services services = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  GameControlState& State() override { return state_; }
  const Services& Platform() const override { return services_->Get(); }
  const SettingsStore& Settings() const override { return settings_; }
  CompanionWindows& Windows() override { return windows_; }
  // How the process ends (exit code); tests replace it.
  std::function<void(int code)> EndProcess;
  // The random source of the search depth and the on-line colour; tests replace it.
  RandomSource Random;
  // The matchmaking server's base address, "http://host:port" without a trailing slash.
  QString ServerBaseAddress() const override;
  // Who asks the matchmaking server: its address, the player's nick and this version.
  lobby::Identity LobbyIdentity() const override;

  // --- Routines other windows call ---
  void AjeitaForm() override;
  void AplicaSkin(int skin);
  void AjeitaMenuOff(int item);
  void AjeitaMenuOnline(int item) override;
  void HabilitaObj(bool enabled) override;
  void ApplyCoordinates() override;
  // The program folder, ending in "/".
  QString ExeFolder() const override;
  void PlayEffect(const QString& fileName, SoundMode mode) override;
  // Opens the help page; says so when the desktop has nothing to open it with.
  void OpenHelp() override;
  void ExibePlacar() override;
  int ChooseSearchDepth();
  // In the hidden on-line mode, takes both sides from the computer for a new game.
  void ReleaseComputerOnline() override;
  void EnviaMensagem(const QString& text);
  // The on-line game's course as the board and the new game dialog see it.
  void OnlineGameBegins() override;
  void OnlineGameOver();
  void OnlineMoveMade(Square from, Square to);
  // What the promotion chooser offers: everything, except on-line with an older copy.
  void OfferPromotion(PromotionOffer& offer) const;
  // Tests on real sockets keep the peer's deadlines in real time while the game's clock
  // runs fast: a loaded machine must not look like a lost connection.
  void UseNetworkClock(Clock& clock) { session_->SetClock(clock); }
  void SetPeerLiveness(const PeerSession::Liveness& liveness) { session_->liveness = liveness; }
  // The on-line series, for tests that watch it without widgets.
  const PeerSession& Session() const { return *session_; }
  static Square PegaCasa(int number);
  void Jogando_Online();
  // Waits `ms` of the window's clock while events are processed.
  void WaitMs(int ms);
  // Runs an event handler; an error ends the handler and shows the error box.
  bool Guarded(const std::function<void()>& handler) override;
  // A settings or saved-games file that cannot be written: the player is told once that
  // nothing will be kept, and plays on.
  void DataNotKept(const QString& path) override;
  void FilesCarriedOver(const QString& from, const QString& to) override;
  // Who plays the computer's side in the game about to begin: the chosen outside
  // engine for a game against the computer, else the built-in engine.
  void UseChosenOpponent(bool computerGame) override;
  void PlayAgainst(const OpponentRecord& opponent) override;
  // The computer moves when it is its turn, whoever plays its side.
  void StartComputer() override;
  EngineOpponent& Opponent() { return *opponent_; }
  // Writes the opponent's settings ("Motor" ...).
  void WriteOpponentSettings() override;

  // --- Whole games ---
  const GameFiles& Files() const override { return files_; }
  const PlayerFiles& PlayerFolders() const override { return playerFiles_; }
  // The game on the board, from its start to the end of its record, and what surrounds it.
  GameContext CurrentContext() const override;
  PgnGame CurrentGame() const override;
  // Puts a whole game on the board (stopping the thinking as every opening does) and
  // shows the half-move `shownPly` of it (-1: its end); false, board reset, if it does not fit.
  bool LoadWholeGame(const PgnGame& game, int shownPly = -1) override;
  // The same with the sides, orientation, level, names, score and time of `context`;
  // the computer thinks at once when it is its turn.
  bool RestoreGame(const PgnGame& game, const GameContext& context);
  // Writes the game in progress to "Dados"; a failure is told once, never after every move.
  void Autosave();
  // At start-up, before the new game dialog: offers the game left unfinished; true when
  // the player took it up again.
  bool OfferResume();
  // PGN or FEN text to play on (a game of several chosen by the player), as a game between
  // two players or against the computer by the new game dialog's settings. Bad text gets
  // a message naming the line and leaves the board as it was.
  // `imported` runs once the game is on the board (after the question, when one is asked).
  void ImportGameText(const QByteArray& text, std::function<void()> imported = {});
  // From or to a file the player chooses; true when done.
  void ImportPgn(std::function<void()> imported) override;
  bool ExportPgn() override;
  // Runs `replace` once the game on the board may go: at once when it has no move, is
  // kept already or the player asked not to be asked; otherwise after "Sim" to the
  // question, nothing on "Não". A game not yet kept is set aside first.
  void ReplaceGame(std::function<void()> replace) override;
  // Puts a recent game on the board: to play on when it was set aside unfinished, else
  // to step through between two players.
  void OpenRecentGame(const PgnGame& game) override;
  // Ctrl+C, Ctrl+Shift+C, Ctrl+V.
  void CopyPgn();
  void CopyFen();
  void PasteGame();

  // Acts on one whole received message of the peer.
  void HandleMessage(const QString& message);
  // Whether the first activation's steps have run (the new game dialog has been offered).
  bool Activated() const { return activated_; }
  // The lit item of the picture menu, 0 for none.
  int HoverItem() const { return hoverItem_; }
  // What is left of the chat's flash, in ticks.
  int ChatFlashTicks() const { return chatFlashTicks_; }

  // The pictures of the design, by holder name ("img_menu_1a", "ImgBranca", "ba1" ...).
  static QString DesignPicture(const QString& holder);
  // Whether a press at this global position starts moving the window.
  bool InMoveStrip(QPoint globalPos) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  // --- Controls (named as in the window's design) ---
  PictureBox* Image2 = nullptr;
  PictureBox* Image1 = nullptr;
  PictureBox* Image3 = nullptr;
  PictureBox* Image9 = nullptr;
  QLabel* Label7 = nullptr;
  QFrame* Panel1 = nullptr;
  TChessBrd* ChessBrd1 = nullptr;
  PictureBox* Img_UP = nullptr;
  PictureBox* Img_Down = nullptr;
  QLabel* LBST_UP = nullptr;
  QLabel* LBST_Down = nullptr;
  QLabel* LBPT_UP = nullptr;
  QLabel* LBPT_Down = nullptr;
  QLabel* LbNome_UP = nullptr;
  QLabel* LbNome_Down = nullptr;
  QLabel* Label1 = nullptr;
  PictureBox* ImgVez1 = nullptr;
  PictureBox* ImgVez2 = nullptr;
  QFrame* SBRemoto = nullptr;
  QFrame* PgRemoto = nullptr;
  QFrame* SBLocal = nullptr;
  QFrame* PgLocal = nullptr;
  QListWidget* ListBox1 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QFrame* Panel_Menu_off = nullptr;
  std::array<PictureBox*, 6> img_menu{};  // img_menu_1 .. img_menu_6
  QFrame* Panel_Menu_Online = nullptr;
  std::array<PictureBox*, 3> Img_Menu_Online{};
  QFrame* Panel5 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* SpeedButton9 = nullptr;
  QFrame* Panel6 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  PictureBox* Image4 = nullptr;
  PictureBox* Image5 = nullptr;
  PictureBox* ImgRamdom = nullptr;
  TWinsock* WS = nullptr;
  TWinsock* WS2 = nullptr;
  TInet* Inet1 = nullptr;
  QTimer* TimerChat = nullptr;
  QTimer* TimerPG = nullptr;
  QSystemTrayIcon* Icon1 = nullptr;

  // The window's own fields.
  int hoverItem_ = 0;
  int chatFlashTicks_ = 0;
  int progressStep_ = 0;
  bool dragHintShown_ = false;
  bool activated_ = false;

  // --- Handlers ---
  void FormCreate();
  void FormShow();
  void FormClose();
  void Image1Click();
  void Image3Click();
  void Label7Click();
  void img_menu_3Click();
  void img_menu_4Click();
  void img_menu_5Click();
  void Icon1Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void ImgRamdomDblClick();
  void TimerPGTimer();

  void ChessBrd1LegalMove(Square oldSq, Square newSq);
  void ChessBrd1Capture();
  void ChessBrd1Check();
  void ChessBrd1Promotion();
  void ChessBrd1Mate();
  void ChessBrd1Draw();
  void ChessBrd1IllegalMove();
  // Why the draw of the move being made happened: the first reason the board gave.
  void NoteDraw(GameEnding why);
  void ChessBrd1DragDrop();
  void ChessBrd1MouseUp();

  // Peer protocol.
  void WSConnectionRequest(int requestId);
  void WS2ConnectionRequest(int requestId);
  void WSConnect();
  void WS2Connect();
  void WSDataArrival(int bytesTotal);
  // `sender` is the socket that closed; none means the one carrying the game.
  void WSClose(const TWinsock* sender = nullptr);
  void SpeedButton9Click();
  void Img_Menu_Online_1Click();
  void Img_Menu_Online_2Click();
  void Img_Menu_Online_3Click();
  void Image4Click();
  void Image5Click();
  void TimerChatTimer();

  // The new game menu entry's action (also run when an on-line game is left).
  void img_menu_1Click();
  // Runs the first activation's steps (also on every later activation, where they stop at once).
  void FormActivate();
  void Image9Click();
  // The restart of an off-line game.
  void img_menu_2Click();

  void CreateControls();
  // Each control's design name as its object name.
  void NameControls();
  void CreateScoreboard();
  void CreateMenus();
  void CreateChat();
  void WireBoard();
  void WireSockets();
  void RefillMoveList();
  void ShowSteppedPosition();
  QString ElapsedTimeLine() const;
  void StartNextOnlineGame();
  void ShowGameEnd(const QString& status, const QString& listLine);
  // The pause between two on-line games, the window closed to clicks; `next` runs after
  // it unless the series ended meanwhile (the peer left).
  void PauseBetweenOnlineGames(std::function<void()> next);
  // The rest of a move's handling in the hidden on-line mode, after the computer's move
  // was held back; the move's later events (capture, check, mate...) wait with it.
  void HoldComputerMove(Square oldSq, Square newSq, bool boardFocused);
  void FinishLegalMove(bool boardFocused);
  // Runs a board event now, or after the held move when one is held.
  void AfterHeldMove(std::function<void()> event);
  // A continuation belongs to the series and the game it began in.
  struct FlowToken {
    int series = 0;
    int game = 0;
    bool operator==(const FlowToken&) const = default;
  };
  // The move held back, and its events in the order the board fired them.
  struct HeldMove {
    FlowToken token;
    std::vector<std::function<void()>> events;
  };
  std::optional<HeldMove> held_;
  FlowToken Token() const { return {series_, gameSerial_}; }
  // Counts the games begun on the board, so that a continuation of the last one does nothing.
  int gameSerial_ = 0;
  // Who moves each side, and the one routine that writes the board's flags from them.
  GamePlayers players_;
  void SeatPlayers(const GamePlayers& players);
  // GameStartSteps: what a game's start asks of this window.
  bool StartGame(const NewGameChoice& choice, GameChooser& chooser) override;
  void PlayAsync(const QString& fileName) override;
  void ClearMoveList() override;
  void LetMessagesRun() override;
  GameStart Starter();
  bool ComputerToMove() const override;
  void ShowWindowModal(QDialog* dialog);
  TWinsock& ChosenSocket();
  // A lost game's caller coming back to the socket that listened; false when the request
  // is not one.
  bool AcceptReturningCaller(TWinsock& socket, int link, int requestId);
  // The connection events of both sockets, by link number (1: WS, 2: WS2).
  void AcceptCaller(int link, int requestId);
  void CallAnswered(int link);
  // MainView: what the other windows ask of this one.
  QWidget& Window() override { return *this; }
  void EndProgram(int code) override { EndProcess(code); }
  SavedGame Snapshot() const override;
  void OpenSnapshot(const SavedGameReading& saved, const QString& nameUp, const QString& nameDown) override;
  void ShowBoardLines(bool on) override;
  void ApplyBoardOptions() override;
  void StopTimeBars() override;
  void StartTimeBars() override;
  void ClearForNewGame() override;
  void SetComputerSides(bool white, bool black) override;
  void SetWhiteOnTop(bool whiteOnTop) override;
  bool WhiteOnTop() const override;
  void ChooseLevelDepth() override;
  void NewBoardGame() override;
  void RepaintBoard() override;
  void ShowGameStatus(const QString& text) override;
  void ShowStepButtons(bool visible) override;
  TWinsock& PeerSocket(int number) override;
  void ClearOpponentName() override;
  void WaitInTray() override;
  void RestoreFromTray() override { Icon1Click(); }
  // PeerView: what the on-line series shows.
  void SeriesStarted() override;
  void ScoreChanged() override;
  void ChatReceived(const QString& line) override;
  void ChatAmended(const QString& line) override;
  bool PlayPeerMove(int from, int to, char promotion) override;
  void SetBoardEnabled(bool enabled) override;
  void NextGameKeepingColours(const QString& status, bool releaseComputer) override;
  void ShowStatus(const QString& text) override;
  void Inform(const QString& text) override;
  void Ask(const QString& text, std::function<void(bool yes)> answer) override;
  void SeriesEnded(SeriesEnd why, const QString& notice) override;
  void GameDecided(Decision decision) override;
  QString PositionKey() const override;
  void Reconnect() override;
  void RestartGame(bool localPlaysWhite, const QString& status) override;
  void SetLabelPicture(PictureBox* box, const QString& holder);
  void ReadOpponentSettings();
  // Who plays the computer's side now: the built-in levels once the engine is gone.
  OpponentRecord GameOpponent() const;
  // Against an outside engine the computer's name is the engine's and its level.
  void ShowEngineOnScoreboard(Scoreboard& s);
  void EngineReady();
  void EngineFailed(const QString& name, const QString& reason);
  // The chat memo's look on the given background (the flash changes only that).
  static QString ChatMemoStyle(const QColor& background);
  static QString ChatPanelStyle(const QColor& background);

  // The half-move shown, counted from the start of the record.
  int ShownPly() const;
  // The FEN the game was loaded from, when the record still starts there.
  QString StartFen() const;
  void ScheduleAutosave();

  // --- Games kept when they end or are replaced ---
  // Writes the game on the board, marked with its end, as the game in progress, the
  // last game and a recent game; from then on the board's game counts as kept.
  void KeepGame(const GameEnd& end, bool online);
  // The game on the board as it is kept now; none when it is not.
  bool BoardGameKept(const PgnGame& game) const;
  struct KeptGame {
    GameEnd end;
    PgnGame game;
  };
  std::optional<KeptGame> kept_;
  std::optional<GameEnding> drawReason_;

  QString programFolder_;
  std::unique_ptr<DesktopServices> services_;
  PlayerFiles playerFiles_;
  SettingsStore settings_;
  GameFiles files_;
  QString startFen_;
  bool dataNotKeptTold_ = false;
  bool carriedOverTold_ = false;
  bool autosavePending_ = false;
  GameControlState state_;
  SearchDepthDraws depthDraws_;
  CompanionWindows windows_;
  std::unique_ptr<EngineOpponent> opponent_;
  // The engine the game on the board is played against, as its record keeps it.
  OpponentRecord gameOpponent_;
  class SocketTransport;
  std::array<std::unique_ptr<PeerTransport>, 2> links_;  // WS and WS2
  std::unique_ptr<PeerSession> session_;
  QTimer sessionTimer_;
  QTimer sessionWake_;  // a tick sooner than the regular ones, when the session asks
  // The peer's last chat line as shown, which its late rest may amend.
  QString lastPeerLine_;
  QRect moveStrip_;  // ImageAreaMove, in client coordinates
  // Counts series starts and ends, so that a handler resuming after a wait or a box
  // can tell that the series it belonged to is over.
  int series_ = 0;
  // The texts of the peer's questions open now, and of the notices about its games.
  QStringList peerQuestions_;
  QStringList peerNotices_;
  void WithdrawPeerQuestions();
  // A call of a reconnection at the relay that has not connected yet: when the next
  // attempt comes, the relay used before did not answer.
  bool relayCallUnanswered_ = false;
  // Turns through the pool's other relays while the server names none, and the relay
  // that carried the game last (or was reached last), which takes its turn with them.
  int spareTurn_ = 0;
  lobby::ModeReply::Relay gameRelay_;
  void CallRelayNamedByServer(TWinsock& socket);
  // A notice over the board (the countdown of a lost connection); hidden when empty.
  void ShowOverBoard(const QString& text);
  QLabel* overBoard_ = nullptr;
  // The scoreboard's names whole, as the game is saved with them; the labels may show them cut.
  QString nameUp_, nameDown_;
  void ShowNames(const QString& up, const QString& down);
  bool closing_ = false;
  bool shownOnce_ = false;
};

}  // namespace tabulim
