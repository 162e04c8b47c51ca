#include "mosvik/recent_files_menu.h"

#include <QAction>
#include <QPointer>

#include "game/settings.h"

namespace mosvik {

RecentFilesMenu::RecentFilesMenu(const QString& title, Settings& settings, QWidget* parent)
    : QMenu(title, parent), Lists(&settings) {
    menuAction()->setEnabled(false);
    for (int i = 0; i < 4; ++i) {
        QAction* picture = new QAction(this);
        picture->setData(i);
        picture->setObjectName(QStringLiteral("PictureItem%1").arg(i));
        // Not the menu as the receiver: taking an item out of a menu cuts its connections to the menu.
        connect(picture, &QAction::triggered, picture, [this, i] { emit PictureChosen(i); });
        PictureItems[std::size_t(i)] = picture;
        QAction* game = new QAction(this);
        game->setData(i);
        game->setObjectName(QStringLiteral("GameItem%1").arg(i));
        connect(game, &QAction::triggered, game, [this, i] { emit GameChosen(i); });
        GameItems[std::size_t(i)] = game;
    }
    Separator = new QAction(this);
    Separator->setSeparator(true);
    // The settings may outlive the menu or go first; the menu never reaches them once gone, and
    // they reach it only while it exists.
    Lists->RecentListsChanged = [menu = QPointer<RecentFilesMenu>(this)] {
        if (menu) menu->Rebuild();
    };
    Rebuild();
}

void RecentFilesMenu::Detach() {
    if (!Lists) return;
    Lists->RecentListsChanged = nullptr;
    Lists = nullptr;
    for (QAction* item : actions())
        removeAction(item);
}

void RecentFilesMenu::Rebuild() {
    // The menu holds only our own items, which outlive it; taking them out deletes nothing.
    for (QAction* item : actions())
        removeAction(item);
    for (const ReopenItem& entry : Lists->ReopenMenu()) {
        QAction* item = Separator;
        if (entry.Type == ReopenItem::Kind::Picture)
            item = PictureItems[std::size_t(entry.Tag)];
        else if (entry.Type == ReopenItem::Kind::Game)
            item = GameItems[std::size_t(entry.Tag)];
        if (item != Separator)
            item->setText(QString::fromUtf8(entry.Caption.data(), qsizetype(entry.Caption.size())));
        addAction(item);
    }
    if (Lists->ReopenEnabled()) menuAction()->setEnabled(true);
}

} // namespace mosvik
