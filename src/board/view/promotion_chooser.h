#pragma once
// The chooser of a promoted pawn's piece: a column of plaques over the promotion square,
// running towards the middle of the board, the queen first, each piece with its key.
// It only reports the choice; the board plays the move.

#include "board/model/chess_types.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace tabulim {

class TChessBrd;

// One piece a pawn may become: its letter, the key that chooses it and its name.
struct PromotionPieceKey {
  char letter;
  Qt::Key key;
  const char* name;
};
// In the chooser's order: Dama, Torre, Bispo, Cavalo.
inline constexpr std::array<PromotionPieceKey, 4> kPromotionPieces = {{
    {'q', Qt::Key_D, "Dama"},
    {'r', Qt::Key_T, "Torre"},
    {'b', Qt::Key_B, "Bispo"},
    {'n', Qt::Key_C, "Cavalo"},
}};

// What a chooser offers: some of "qrbn", in that order, and a short word of why when the
// queen stands alone.
struct PromotionOffer {
  std::string pieces = "qrbn";
  QString note;
};

class PromotionChooser : public QWidget {
  Q_OBJECT
 public:
  // A child of the board; the board places it (Place) and shows it.
  PromotionChooser(TChessBrd& board, Square from, Square to, PromotionOffer offer);

  Square From() const { return from_; }
  Square To() const { return to_; }
  const PromotionOffer& Offer() const { return offer_; }
  // Index in Offer().pieces of the plaque Enter would choose.
  int Highlighted() const { return highlighted_; }
  // The plaque of `letter` in the board's coordinates; empty when it is not offered.
  QRect PlaqueOnBoard(char letter) const;
  // Follows the board's geometry: on the promotion square, towards the middle.
  void Place();

  // Exactly one of them runs, once.
  std::function<void(char letter)> OnChosen;
  std::function<void()> OnCancelled;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // In this widget's coordinates.
  QRect Plaque(int index) const;
  QRect NoteRect() const;
  int PlaqueAt(QPoint at) const;
  void Choose(int index);
  void Cancel();

  TChessBrd& board_;
  Square from_;
  Square to_;
  PromotionOffer offer_;
  int highlighted_ = 0;
  int step_ = 1;  // +1 when the column runs down the screen, -1 up
  int cell_ = 0;
  QRect column_;  // the plaques, in this widget's coordinates
  QRect note_;
  bool done_ = false;
};

}  // namespace tabulim
