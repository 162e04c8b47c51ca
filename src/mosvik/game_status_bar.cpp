/*
 * Builds the status bar's three sunken label panels and fills them from the game's text: ShowGame
 * rewrites all three, ShowElapsed only the clock panel, which is why the clock tick can call it
 * alone.
 */
#include "mosvik/game_status_bar.h"

#include <QLabel>
#include <string>

#include "game/game.h"

namespace mosvik {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* AddPanel(QStatusBar* bar, const char* name, int width, bool stretches) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setContentsMargins(2, 0, 2, 0);
    // A stretching panel gets a minimum width and grows; the others keep their width whatever
    // their text.
    if (stretches)
        panel->setMinimumWidth(width);
    else
        panel->setFixedWidth(width);
    // Stretch factor 1 gives the picture panel all the width the two fixed panels leave.
    bar->addWidget(panel, stretches ? 1 : 0);
    return panel;
}

} // namespace

GameStatusBar::GameStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    ElapsedPanel = AddPanel(this, "ElapsedPanel", 200, false);
    GridPanel = AddPanel(this, "GridPanel", 200, false);
    PicturePanel = AddPanel(this, "PicturePanel", 50, true);
}

void GameStatusBar::ShowGame(const Game& game) {
    PicturePanel->setText(FromUtf8(game.PathText()));
    GridPanel->setText(FromUtf8(game.GridText()));
    ShowElapsed(game);
}

void GameStatusBar::ShowElapsed(const Game& game) {
    ElapsedPanel->setText(FromUtf8(game.ElapsedText()));
}

} // namespace mosvik
