#pragma once
// The chess board component: the rules model, the thinking control and the view in one
// widget. It draws into its own canvas image and blits that image when Qt asks it to
// paint; moves are made by dragging pieces, and moves made any other way slide.

#include "board/model/board_hooks.h"
#include "board/model/chess_model.h"
#include "board/thinking/thinking_control.h"
#include "board/view/piece_images.h"
#include "board/view/promotion_chooser.h"
#include "design/palette.h"

#include <QColor>
#include <QCursor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QPainter;

namespace tabulim {

class FloatingImage;
class TChessBrd;

enum class DisplayCoord : unsigned { West = 1, North = 2, East = 4, South = 8 };
using CoordSet = QFlags<DisplayCoord>;
Q_DECLARE_OPERATORS_FOR_FLAGS(CoordSet)

enum class DragState { DragEnter, DragLeave, DragMove };

using BoardMouseEvent =
    std::function<void(TChessBrd& sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using BoardMouseMoveEvent = std::function<void(TChessBrd& sender, Qt::KeyboardModifiers shift, int x, int y)>;
using StartDragEvent = std::function<void(TChessBrd& sender)>;
using DragOverEvent =
    std::function<void(TChessBrd& sender, QObject* source, int x, int y, DragState state, bool& accept)>;
using DragDropEvent = std::function<void(TChessBrd& sender, QObject* source, int x, int y)>;
// target is null when the drag ended without an accepted drop.
using EndDragEvent = std::function<void(TChessBrd& sender, QObject* target, int x, int y)>;
// Asked as the promotion chooser opens; the handler may narrow the offer.
using PromotionOfferEvent = std::function<void(TChessBrd& sender, Square from, Square to, PromotionOffer& offer)>;
// One position of the sliding image (parent coordinates) and whether that step waited.
using AnimationStepEvent = std::function<void(QPoint topLeft, bool waited)>;

class TChessBrd : public QWidget, public ChessModel, public BoardViewHooks {
  Q_OBJECT
 public:
  explicit TChessBrd(QWidget* parent = nullptr);
  // Stops the search worker before anything else of the board is released.
  ~TChessBrd() override;

  // --- Thinking ---
  ThinkingControl& Thinker() { return *thinker_; }
  const ThinkingControl& Thinker() const { return *thinker_; }
  void StopThinking() { thinker_->StopThinking(); }
  void StartThinking() { thinker_->StartThinking(); }
  bool ComputerPlaysWhite() const { return thinker_->ComputerPlaysWhite(); }
  void SetComputerPlaysWhite(bool value) { thinker_->SetComputerPlaysWhite(value); }
  bool ComputerPlaysBlack() const { return thinker_->ComputerPlaysBlack(); }
  void SetComputerPlaysBlack(bool value) { thinker_->SetComputerPlaysBlack(value); }
  int SearchDepth() const { return thinker_->SearchDepth(); }
  void SetSearchDepth(int value) { thinker_->SetSearchDepth(value); }
  TThreadPriority ThinkingPriority() const { return thinker_->ThinkingPriority(); }
  void SetThinkingPriority(TThreadPriority value) { thinker_->SetThinkingPriority(value); }
  bool CustomEngine() const { return thinker_->CustomEngine(); }
  void SetCustomEngine(bool value) { thinker_->SetCustomEngine(value); }
  // Virtual so that a test board can stand in for a worker in mid-search.
  virtual bool Thinking() const { return thinker_ && thinker_->Thinking(); }
  void SetThinking(bool) {}  // read-only
  ThinkEvent& OnCalculateMove() { return thinker_->OnCalculateMove; }
  MoveEvent& OnCalculationFailed() { return thinker_->OnCalculationFailed; }

  // While set (settings being loaded into the board), Paint and StartThinking do nothing.
  void SetLoading(bool value);
  bool Loading() const { return loading_; }

  // --- Published view properties ---
  int SizeOfSquare() const { return squareSize_; }
  void SetSizeOfSquare(int value);
  int SizeOfBorder() const { return border_; }
  void SetSizeOfBorder(int value);
  bool WhiteOnTop() const { return whiteOnTop_; }
  void SetWhiteOnTop(bool value);
  CoordSet DisplayCoords() const { return displayCoords_; }
  void SetDisplayCoords(CoordSet value);
  QFont CoordFont() const { return coordFont_; }
  void SetCoordFont(const QFont& value);
  QColor CoordFontColor() const { return coordColor_; }
  void SetCoordFontColor(const QColor& value);
  bool BoardLines() const { return boardLines_; }
  void SetBoardLines(bool value);
  QPen LineStyle() const { return lineStyle_; }
  void SetLineStyle(const QPen& value);
  QColor BorderColor() const { return borderColor_; }
  void SetBorderColor(const QColor& value);
  QImage BorderBitmap() const { return borderBitmap_; }
  void SetBorderBitmap(const QImage& value);
  QColor SquareColorLight() const { return squareColorLight_; }
  void SetSquareColorLight(const QColor& value);
  QColor SquareColorDark() const { return squareColorDark_; }
  void SetSquareColorDark(const QColor& value);
  QImage SquareLight() const { return squareLight_; }
  void SetSquareLight(const QImage& value);
  QImage SquareDark() const { return squareDark_; }
  void SetSquareDark(const QImage& value);
  QImage CustomPieceSet() const { return customPieceSet_; }
  // Ignored for a non-empty picture that is not a valid piece set.
  void SetCustomPieceSet(const QImage& value);
  bool Resizable() const { return resizable_; }
  void SetResizable(bool value) { resizable_ = value; }
  int ResizeMinSize() const { return resizeMinSize_; }
  void SetResizeMinSize(int value);
  int ResizeMaxSize() const { return resizeMaxSize_; }
  void SetResizeMaxSize(int value);
  bool AnimateMoves() const override { return animateMoves_; }
  void SetAnimateMoves(bool value) { animateMoves_ = value; }
  int AnimationDelay() const override { return animationDelay_; }
  void SetAnimationDelay(int value) { animationDelay_ = value; }
  std::string Version() const { return {}; }
  void SetVersion(const std::string&) {}

  // --- Drawing (into the canvas; the widget shows it at the next paint) ---
  void Paint() override;
  void PaintBorder();
  void PaintSquares();
  void PaintPieces();
  void DrawBoardLines() override;
  void RedrawSquare(Square s) override;
  void DrawPiece(Square s, char letter) override;
  void RedrawChangedSquares(const std::string& earlier) override;
  void PlacePromotedPiece(Square s) override;

  // --- Geometry and images ---
  Square SquareAtPixel(int x, int y) const;
  QPoint SquareOrigin(Square s) const;
  static bool IsLightSquare(Square s);
  // Index of the letter's image, -1 for anything but the twelve piece letters.
  int PieceImageIndex(char letter) const;
  const QPixmap& PieceImage(int index) const { return images_.Image(index); }
  int PieceCellSize() const { return images_.Cell(); }
  void BuildPieceImages();
  static bool HasImage(const QImage& picture) { return PieceImages::HasImage(picture); }
  static bool IsValidPieceSet(const QImage& picture) { return PieceImages::IsValidPieceSet(picture); }

  // --- Drag and drop, animation ---
  Square DragStartSquare() const override { return dragStartSquare_; }
  Square DropSquare() const override { return dropSquare_; }
  void AnimateMove(Square origin, Square destination, int delay) override;
  void SlideHorizontal(int x1, int x2, int d, int y);
  void SlideVertical(int y1, int y2, int d, int x);
  void SlideStraight(int x1, int y1, int x2, int y2, int d);
  bool FloatingImageShowing() const { return imageShowing_; }

  // --- Click-to-move, keyboard play and marks ---
  // The piece chosen by a click or by the keyboard; None when nothing is chosen.
  Square SelectedSquare() const { return selected_; }
  void ClearSelection();
  // The keyboard's square; None until an arrow key is used.
  Square CursorSquare() const { return cursor_; }
  // A click on a square, as a press and release without a drag: chooses a piece of the
  // side to move, plays the chosen piece there, or clears the choice.
  void ClickSquare(Square s);
  // Marks drawn under the pieces; all off by default.
  bool MarkSelection() const { return markSelection_; }
  void SetMarkSelection(bool value);
  bool MarkTargets() const { return markTargets_; }
  void SetMarkTargets(bool value);
  bool MarkLastMove() const { return markLastMove_; }
  void SetMarkLastMove(bool value);
  QColor MarkColor() const { return markColor_; }
  void SetMarkColor(const QColor& value);
  // The two squares of the move that led to the shown position, if any.
  std::pair<Square, Square> LastMoveSquares() const;
  // What the board says of itself to assistive technology: the piece on the keyboard's
  // or the chosen square and whose turn it is.
  QString SpokenDescription() const;
  // Lets assistive technology read the board's description as it is at that moment.
  static void InstallAccessibility();
  bool Dragging() const { return dragging_; }
  bool Resizing() const { return resizing_; }

  // --- Promotion ---
  // On: a pawn the player takes to the last rank (drop, click or keyboard) waits on the
  // square for the choice of its piece, and the move is played with it (see MakeMove with
  // a piece). Off (the default): the move is played at once and the pawn becomes
  // PromotionPiece().
  bool ChoosePromotion() const { return choosePromotion_; }
  void SetChoosePromotion(bool value);
  // The chooser while it waits for the player; null otherwise. It closes, playing nothing,
  // when the position changes under it.
  PromotionChooser* Chooser() const { return chooser_.data(); }

  // --- Events (fired only when assigned) ---
  OneSquareEvent OnIllegalMove;
  BoardMouseEvent OnMouseDown;
  BoardMouseMoveEvent OnMouseMove;
  BoardMouseEvent OnMouseUp;
  StartDragEvent OnStartDrag;
  DragOverEvent OnDragOver;
  DragDropEvent OnDragDrop;
  EndDragEvent OnEndDrag;
  AnimationStepEvent OnAnimationStep;
  PromotionOfferEvent OnPromotionOffer;

  QSize sizeHint() const override { return size(); }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Escape anywhere in the application cancels a drag.
  bool eventFilter(QObject* watched, QEvent* e) override;

  // The drag's stages; Source is the board the drag came from.
  virtual void DragOver(QObject* source, int x, int y, DragState state, bool& accept);
  virtual void DragDrop(QObject* source, int x, int y);
  virtual void DragCanceled();

 private:
  void LoadBuiltInPieceSet();
  bool CanvasReady() const { return !canvas_.isNull(); }
  void PrepareCanvas();
  void ShowCanvas();
  void PaintSquareBackground(QPainter& p, const QRect& area, bool light);
  void DrawLines(QPainter& p, const QColor& colour);
  void RedrawSquareOn(QPainter& p, Square s);
  void DrawPieceOn(QPainter& p, Square s, char letter);

  // Mouse resizing and the drag's steps.
  void ResizeMouseMove(QMouseEvent* e);
  void BeginDrag();
  void DragMoveTo(QPoint pos);
  void FinishDrag(QPoint pos);
  void CancelDrag(QPoint pos);
  // The marks: which squares carry one now, drawing them, and bringing the canvas in
  // line after the selection, the drag or the position changed.
  void PaintMark(QPainter& p, Square s) const;
  void RefreshMarks();
  void SetTargetsFrom(Square s);
  void MoveCursor(int dx, int dy);
  // The keyboard chooses the piece of the side to move that its cursor stands on.
  void FollowCursor();
  quint64 TargetsOf(Square s) const;

  // The floating image over the parent window.
  QWidget* ImageHost();
  QPoint BoardOffset() const;
  void ShowFloatingImage(int index, QPoint at);
  void MoveFloatingImage(QPoint at);
  void HideFloatingImage();
  void AnimationStep(QPoint at, int driver, int d);

  // The player's move, from a drop, a click or the keyboard: played, or held for the
  // chooser when it promotes.
  void PlayPlayersMove(Square from, Square to);
  void OpenChooser(Square from, Square to);
  void PromotionChosen(char piece);
  void PromotionCancelled();
  void GiveFocusBack();
  // Closes the chooser without a word; `redraw` puts the held pawn back on the canvas.
  void CloseChooser(bool redraw);
  // Closes the chooser when the position it was opened on is gone.
  void CheckChooser();
  std::string PositionStamp() const;

  // View properties.
  int squareSize_ = 40;
  int border_ = 24;
  bool whiteOnTop_ = false;
  CoordSet displayCoords_;
  QFont coordFont_;
  QColor coordColor_ = palette::kBoardCoordinates;
  bool boardLines_ = false;
  QPen lineStyle_;
  QColor borderColor_ = palette::kBoardBorder;
  QImage borderBitmap_;
  QColor squareColorLight_ = palette::kBoardLight;
  QColor squareColorDark_ = palette::kBoardDark;
  QImage squareLight_;
  QImage squareDark_;
  QImage customPieceSet_;
  bool resizable_ = false;
  int resizeMinSize_ = 100;
  int resizeMaxSize_ = 1000;
  bool animateMoves_ = true;
  int animationDelay_ = 0;

  // View state.
  QImage canvas_;
  QPen canvasPen_;  // kept between drawing calls: the lines of a redrawn square reuse it
  QImage builtInPieceSet_;
  PieceImages images_;
  bool firstPaintDone_ = false;
  bool loading_ = false;
  bool inPaintEvent_ = false;
  bool resizing_ = false;
  QCursor savedCursor_;

  // Drag and animation state.
  Square dragStartSquare_ = Square::None;
  Square dropSquare_ = Square::None;
  bool dragArmed_ = false;
  bool dragging_ = false;
  bool overBoard_ = false;
  bool lastAccept_ = false;
  QPoint pressPos_;
  QPoint lastDragPos_;
  bool imageShowing_ = false;
  bool animating_ = false;
  QPointer<FloatingImage> floating_;

  // Selection, keyboard and marks.
  Square selected_ = Square::None;
  Square cursor_ = Square::None;
  bool cursorChoice_ = false;  // selected_ was chosen by the cursor standing on it
  Square pressSquare_ = Square::None;
  bool clickPending_ = false;
  quint64 targets_ = 0;  // legal destinations of the chosen or dragged piece
  // What the marks on the canvas were drawn from.
  struct MarkState {
    quint64 squares = 0;
    Square selected = Square::None, cursor = Square::None, from = Square::None, to = Square::None;
    quint64 targets = 0;
    bool operator==(const MarkState&) const = default;
  };
  MarkState CurrentMarks() const;
  MarkState drawn_;
  bool markSelection_ = false;
  bool markTargets_ = false;
  bool markLastMove_ = false;
  QColor markColor_ = palette::kBrass;

  // Promotion.
  bool choosePromotion_ = false;
  QPointer<PromotionChooser> chooser_;
  std::string chooserStamp_;  // the position the chooser was opened on
  QPointer<QWidget> focusBeforeChooser_;

  // Last member, so that it is destroyed first; the destructor also releases it explicitly.
  std::unique_ptr<ThinkingControl> thinker_;
};

}  // namespace tabulim
