// The window in the user's language: CTest starts this program once as a German desktop would (LANG,
// LC_ALL and LANGUAGE set to German) and once as an English one, and MOSVIK_EXPECTED_LANGUAGE says
// which texts the window must then show. The English texts are the sources, unchanged.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "game/game.h"
#include "game/host.h"
#include "game/message_text.h"
#include "mosvik/best_times_dialog.h"
#include "mosvik/main_window.h"
#include "mosvik/send_dialog.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"

namespace mosvik {
namespace {

using test::EnsureApplication;

// What the window shows in one language.
struct Language {
    const char* Code;
    QStringList MenuTitles;
    QString NewGameItem;
    QString SaveButtonHint;
    QString SendDialogTitle;
    QString BestTimesTitle;
    std::string ElapsedAtStart;
    std::string ZoomOutNotice;
    // From Qt's own translations.
    QString YesButton;
};

const Language Languages[] = {
    {"en",
     {"&Game", "&Level", "&Resize", "&Screen", "&Pieces", "&Options", "&Help"},
     "&New game",
     "Save game",
     "Send Jigsaw to Friend",
     "Best Times",
     "Elapsed time: 00:00:00",
     "The image will be zoomed out because it is too large.",
     "&Yes"},
    {"de",
     {"&Spiel", "St&ufe", "&Größe", "&Bildschirm", "&Teile", "&Optionen", "&Hilfe"},
     "&Neues Spiel",
     "Spiel speichern",
     "Puzzle an Freunde senden",
     "Bestzeiten",
     "Spielzeit: 00:00:00",
     "Das Bild wird verkleinert, weil es zu groß ist.",
     "&Ja"},
};

const Language& Expected() {
    const QByteArray code = qgetenv("MOSVIK_EXPECTED_LANGUAGE");
    for (const Language& language : Languages)
        if (code == language.Code) return language;
    throw std::runtime_error("MOSVIK_EXPECTED_LANGUAGE names no language of this test");
}

// The letter after a single "&", lower case; none for a text without one.
QChar Accelerator(const QString& text) {
    for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
         at = text.indexOf(QLatin1Char('&'), at + 2)) {
        if (text[at + 1] != QLatin1Char('&')) return text[at + 1].toLower();
    }
    return {};
}

class TranslationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication(true);
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    }
    std::unique_ptr<MainWindow> Window;
};

TEST_F(TranslationTest, MenusToolbarAndStatusAreInTheUsersLanguage) {
    const Language& language = Expected();
    QStringList titles;
    for (const QAction* menu : Window->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, language.MenuTitles);
    const QMenu* gameMenu = Window->menuBar()->actions().front()->menu();
    ASSERT_NE(gameMenu, nullptr);
    EXPECT_EQ(gameMenu->actions().front()->text(), language.NewGameItem);

    const auto* toolbar = Window->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    QStringList hints;
    for (const QAction* button : toolbar->actions())
        hints << button->toolTip();
    EXPECT_TRUE(hints.contains(language.SaveButtonHint)) << hints.join(QLatin1Char('|')).toStdString();

    // The core forms it; the window's translation reaches it.
    EXPECT_EQ(Window->CurrentGame().ElapsedText(), language.ElapsedAtStart);
}

TEST_F(TranslationTest, DialogsAndMessagesAreInTheUsersLanguage) {
    const Language& language = Expected();
    SendDialog send(Window.get(), true);
    EXPECT_EQ(send.windowTitle(), language.SendDialogTitle);
    BestTimesDialog times(Window.get());
    EXPECT_EQ(times.windowTitle(), language.BestTimesTitle);
    EXPECT_EQ(Translate(ZoomOutNotice.data()), language.ZoomOutNotice);

    QMessageBox box(QMessageBox::Question, QStringLiteral("Mosvik"), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), language.YesButton);
}

// Each menu's items, and the menu bar's titles, can be reached by a letter of their own.
TEST_F(TranslationTest, AcceleratorsAreUniqueInEveryMenu) {
    std::vector<std::pair<QString, QList<QAction*>>> menus{
        {QStringLiteral("menu bar"), Window->menuBar()->actions()}};
    for (QAction* title : Window->menuBar()->actions())
        menus.emplace_back(title->text(), title->menu()->actions());
    for (const auto& [name, actions] : menus) {
        QSet<QChar> seen;
        for (const QAction* action : actions) {
            if (action->isSeparator()) continue;
            const QChar key = Accelerator(action->text());
            ASSERT_FALSE(key.isNull()) << action->text().toStdString() << " in " << name.toStdString();
            EXPECT_FALSE(seen.contains(key)) << action->text().toStdString() << " in " << name.toStdString();
            seen.insert(key);
        }
    }
}

} // namespace
} // namespace mosvik
