/*
 * Lists the stored games and hands the chosen one to the game window. Each showing reads the
 * folder again into entries_ and adds the rows in that same order, so a row's index is also the
 * index of its entry; the opening code relies on that pairing. A double click and the default
 * button both end in BtnAbrirClick, which goes back to the file by its path and closes the dialog
 * only once the game has been handed over.
 */
#include "game/recent_dialog.h"

#include "design/named.h"
#include "game/main_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace tabulim {

// The ending is added only when the file recorded one: "*" with SetAside reads "sem resultado ·
// deixada de lado", and "*" without an ending just "sem resultado".
QString RecentResultText(const RecentGames::Entry& entry) {
  QString result = entry.result == QStringLiteral("*")         ? QStringLiteral("sem resultado")
                   : entry.result == QStringLiteral("1/2-1/2") ? QStringLiteral("½-½")
                                                               : entry.result;
  return entry.ending ? result + QStringLiteral(" · ") + EndingText(*entry.ending) : result;
}

TFrmRecentes::TFrmRecentes(WindowHost& host, ProgramFiles& programFiles, GameOpening& opening)
    : DesignDialog(host.Window(), QSize(560, 420), QStringLiteral(":/images/recentes/background.png"), 48),
      host_(host),
      programFiles_(programFiles),
      opening_(opening) {
  setWindowTitle(QStringLiteral("Partidas recentes"));
  Lista = Named(DesignTable(this, {20, 62, 520, 296},
                            {QStringLiteral("Data"), QStringLiteral("Jogadores"), QStringLiteral("Resultado"),
                             QStringLiteral("Lances")},
                            {122, 200, 140, 58}),
                "Lista");
  Lista->setAccessibleName(QStringLiteral("Partidas recentes"));
  // A double click opens the row; Enter presses "Abrir", the default button.
  connect(Lista, &QTreeWidget::itemDoubleClicked, this, [this] { host_.Guarded([this] { BtnAbrirClick(); }); });
  // BtnAbrir is still null at this point. The lambda reads the member when the selection changes,
  // and the list has no rows to select before FormShow.
  connect(Lista, &QTreeWidget::itemSelectionChanged, this,
          [this] { BtnAbrir->setEnabled(!Lista->selectedItems().isEmpty()); });
  Vazia = Named(new QLabel(QStringLiteral("Nenhuma partida recente."), this), "Vazia");
  // Lies inside the list's own area, which runs from 62 to 358 down the window, so it may show
  // only while there are no rows.
  Vazia->setGeometry(20, 190, 520, 24);
  Vazia->setAlignment(Qt::AlignCenter);
  Vazia->setFont(PixelFont(QStringLiteral("Liberation Sans"), 13));
  Vazia->setStyleSheet(StyleSheet(QStringLiteral("color: @ivorySecondary; background: transparent;")));

  BtnAbrir = Named(DesignButton(this, QStringLiteral("&Abrir"), {346, 374, 92, 30}), "BtnAbrir");
  BtnAbrir->setDefault(true);
  connect(BtnAbrir, &QPushButton::clicked, this, [this] { host_.Guarded([this] { BtnAbrirClick(); }); });
  BtnCancelar = Named(DesignButton(this, QStringLiteral("&Cancelar"), {448, 374, 92, 30}), "BtnCancelar");
  connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  QWidget::setTabOrder(Lista, BtnAbrir);
  QWidget::setTabOrder(BtnAbrir, BtnCancelar);
}

void TFrmRecentes::showEvent(QShowEvent* e) {
  // Filled before the base class handles the event, so the rows and the selection are in place by
  // then.
  host_.Guarded([this] { FormShow(); });
  DesignDialog::showEvent(e);
}

void TFrmRecentes::FormShow() {
  entries_ = RecentGames(programFiles_.Files().RecentFolder()).List();
  Lista->clear();
  for (const RecentGames::Entry& e : entries_) {
    auto* row = new QTreeWidgetItem(
        Lista, {e.when.toString(QStringLiteral("dd/MM/yyyy HH:mm")), e.white + QStringLiteral(" × ") + e.black,
                RecentResultText(e), QString::number(e.moves)});
    row->setTextAlignment(3, Qt::AlignCenter);
    row->setToolTip(1, row->text(1));
  }
  Vazia->setVisible(entries_.empty());
  // The newest game chosen, so that Enter opens it at once.
  if (!entries_.empty()) Lista->setCurrentItem(Lista->topLevelItem(0));
  // Set here as well, because an empty list need not send a selection change and the button would
  // then keep its earlier state.
  BtnAbrir->setEnabled(!entries_.empty());
  Lista->setFocus();
}

void TFrmRecentes::BtnAbrirClick() {
  // The index is -1 when no row is current, so the check below covers that case too.
  const int row = Lista->indexOfTopLevelItem(Lista->currentItem());
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const QString path = entries_[static_cast<std::size_t>(row)].path;
  // The path is captured by value, so the callback needs neither this function's locals nor
  // entries_. The file is read only inside it: one that vanished since the listing is reported,
  // and the dialog stays open for another choice.
  opening_.ReplaceGame([this, path] {
    const auto game = RecentGames::Read(path);
    if (!game) {
      host_.Platform().boxes->Inform(
          QStringLiteral("Essa partida não pôde ser lida: o arquivo sumiu ou está danificado."),
          QStringLiteral("Partidas recentes"));
      return;
    }
    opening_.OpenRecentGame(*game);
    accept();
  });
}

}  // namespace tabulim
