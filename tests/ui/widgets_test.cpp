// The shared widgets on their own: file filters, message boxes, the progress window and the
// exception box of the application object.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ui/file_filter.h"
#include "ui/gui_test_support.h"
#include "ui/message_box.h"
#include "ui/progress_window.h"
#include "ui/url_opener.h"

namespace mosvik {
namespace {

using test::EnsureApplication;
using test::WaitFor;
using test::WhenModal;

TEST(FileFilterTest, ConvertsDescriptionPatternPairsToQtNameFilters) {
    struct Case {
        const char* Filter;
        QStringList Expected;
    };
    const Case cases[] = {
        {"All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
         "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp",
         {"All (*.jpg *.jpeg *.bmp)", "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)",
          "Bitmaps (*.bmp)"}},
        {"Mosvik games|*.mzk", {"Mosvik games (*.mzk)"}},
        {"Any file (*.*)|*.*|Dangling", {"Any file (*.*)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Names the filter string in any failure message, so the failing case can be told apart.
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(ToQtNameFilters(QString::fromUtf8(c.Filter)), c.Expected);
    }
}

class WidgetsTest : public ::testing::Test {
  protected:
    // Runs before each test, because Qt widgets cannot be built without an application object.
    void SetUp() override { EnsureApplication(); }
};

// Checks that AskUser maps Icon and Buttons to the box's icon and standard buttons and returns the
// answer; Escape is expected to give Cancel with YesNoCancel, No with YesNo, and Ok with a lone Ok
// button.
TEST_F(WidgetsTest, AskShowsMosvikBoxAndReturnsTheButtonChosen) {
    struct Case {
        Icon Kind;
        Buttons Choice;
        QMessageBox::Icon ExpectedIcon;
        QMessageBox::StandardButtons ExpectedButtons;
        Qt::Key Press; // pressed in the box; Key_unknown clicks Click
        QMessageBox::StandardButton Click;
        Answer Expected;
    };
    const auto yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const Case cases[] = {
        {Icon::Question, Buttons::YesNoCancel, QMessageBox::Question, yesNoCancel, Qt::Key_unknown,
         QMessageBox::Yes, Answer::Yes},
        {Icon::Question, Buttons::YesNoCancel, QMessageBox::Question, yesNoCancel, Qt::Key_unknown,
         QMessageBox::No, Answer::No},
        {Icon::Question, Buttons::YesNoCancel, QMessageBox::Question, yesNoCancel, Qt::Key_unknown,
         QMessageBox::Cancel, Answer::Cancel},
        {Icon::Question, Buttons::YesNoCancel, QMessageBox::Question, yesNoCancel, Qt::Key_Escape,
         QMessageBox::NoButton, Answer::Cancel},
        {Icon::Question, Buttons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         Qt::Key_unknown, QMessageBox::Yes, Answer::Yes},
        {Icon::Question, Buttons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         Qt::Key_Escape, QMessageBox::NoButton, Answer::No},
        {Icon::Error, Buttons::Ok, QMessageBox::Critical, QMessageBox::Ok, Qt::Key_unknown, QMessageBox::Ok,
         Answer::Ok},
        {Icon::Information, Buttons::Ok, QMessageBox::Information, QMessageBox::Ok, Qt::Key_Escape,
         QMessageBox::NoButton, Answer::Ok},
    };
    for (const Case& c : cases) {
        // Folds the case's fields into one number that gtest prints beside any failure.
        SCOPED_TRACE(int(c.Kind) * 10000 + int(c.Choice) * 1000 + int(c.Click) + int(c.Press));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // The handler has to be in place before AskUser runs, because AskUser returns only after
        // the box is closed; it records what the box shows and then closes it by key or by button.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A fatal assertion here returns only from this callback, not from the test.
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            if (c.Press != Qt::Key_unknown)
                QTest::keyClick(box, c.Press);
            else
                box->button(c.Click)->click();
        });
        const Answer answer =
            AskUser(nullptr, "Unable to open C:\\pictures\\m\xc3\xb6ve.jpg.", c.Kind, c.Choice);
        EXPECT_EQ(answer, c.Expected);
        EXPECT_EQ(title, "Mosvik");
        EXPECT_EQ(text, QString::fromUtf8("Unable to open C:\\pictures\\m\xc3\xb6ve.jpg."));
        EXPECT_EQ(icon, c.ExpectedIcon);
        EXPECT_EQ(buttons, c.ExpectedButtons);
    }
}

// The launcher lambda stands for the browser: when it reports the address as taken, no box may
// appear; when it refuses, an error box must name the address.
TEST_F(WidgetsTest, AnAddressNoBrowserTookIsShownInAnErrorBox) {
    const QUrl address(QStringLiteral("https://www.example.org/mosvik/pictures/"));
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "refused");
        QList<QUrl> handed;
        QString shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        auto answered = test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            shown = box->windowTitle() + "|" + box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        const UrlOpener open = DesktopUrlOpener(nullptr, [&](const QUrl& url) {
            handed << url;
            return taken;
        });
        open(address);
        EXPECT_EQ(handed, QList<QUrl>{address});
        if (taken) {
            // Gives a box that might be posted late 50 ms to appear before checking that none did.
            QTest::qWait(50);
            EXPECT_FALSE(*answered) << "a box for an address the browser took";
            *answered = true;
            continue;
        }
        EXPECT_TRUE(*answered);
        EXPECT_EQ(shown, "Mosvik|Unable to open https://www.example.org/mosvik/pictures/ in a web browser.");
        EXPECT_EQ(icon, QMessageBox::Critical);
    }
}

// Expects a fixed 370x56 window whose bar's maximum is the count passed in (48), kept on top, not
// modal, and centred on the owner's screen.
TEST_F(WidgetsTest, ProgressWindowLayoutAndPosition) {
    QWidget owner;
    ProgressWindow progress(&owner, 48);
    progress.ShowProgress();
    EXPECT_EQ(progress.windowTitle(), "Mosvik - Rendering Puzzle...");
    EXPECT_EQ(progress.size(), QSize(370, 56));
    EXPECT_EQ(progress.minimumSize(), progress.maximumSize());
    EXPECT_EQ(progress.ProgressBar->geometry(), QRect(8, 16, 353, 25));
    EXPECT_EQ(progress.ProgressBar->maximum(), 48);
    EXPECT_EQ(progress.ProgressBar->value(), 0);
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.isModal());
    const QRect screen = owner.screen()->availableGeometry();
    // Allows up to 2 pixels of rounding in the centring.
    EXPECT_LE((progress.geometry().center() - screen.center()).manhattanLength(), 2);

    progress.SetPosition(30);
    EXPECT_EQ(progress.ProgressBar->value(), 30);
    // Painted at once, without returning to an event loop.
    const QImage bar = progress.ProgressBar->grab().toImage();
    // With 30 of 48 the bar is filled to about 353*30/48 = 220 pixels, so x=8 lies in the filled
    // part and x=345 in the empty part; equal colours would mean the bar was not repainted.
    EXPECT_NE(bar.pixel(8, 12), bar.pixel(345, 12)) << "the filled part looks like the empty part";
}

// A shown progress window blocks clicks to its owner but not to other top-level windows, and input
// to the owner works again once the window is destroyed at the end of the block.
TEST_F(WidgetsTest, ProgressWindowBlocksInputToItsWindowOnly) {
    QWidget blocked;
    auto* inside = new QPushButton(QStringLiteral("inside"), &blocked);
    QPushButton elsewhere(QStringLiteral("elsewhere"));
    blocked.show();
    elsewhere.show();
    int insideClicks = 0, elsewhereClicks = 0;
    QObject::connect(inside, &QPushButton::clicked, [&] { ++insideClicks; });
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    {
        ProgressWindow progress(&blocked, 10);
        progress.ShowProgress();
        QTest::mouseClick(inside, Qt::LeftButton);
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        EXPECT_EQ(insideClicks, 0);
        EXPECT_EQ(elsewhereClicks, 1);
    }
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_EQ(insideClicks, 1);
}

// An object whose event handler breaks an invariant.
class ThrowingObject : public QObject {
  public:
    // Throws on user events only; every other event goes to the base class.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::logic_error("List index out of bounds (7)");
        return QObject::event(e);
    }
};

// The application object must catch an exception thrown by an event handler, show its text in a
// critical box titled Mosvik, and keep the event loop running.
TEST_F(WidgetsTest, ExceptionFromEventHandlerIsShownAndTheLoopGoesOn) {
    ThrowingObject object;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    auto answered = WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    // The event is posted rather than sent, so the throw happens while WaitFor runs the event
    // loop, not within this call.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    ASSERT_TRUE(WaitFor([&] { return *answered; }));
    EXPECT_EQ(title, "Mosvik");
    EXPECT_EQ(text, "List index out of bounds (7)");
    EXPECT_EQ(icon, QMessageBox::Critical);
    // The loop still delivers events afterwards.
    bool delivered = false;
    // A queued call is delivered only by the event loop, so its running shows that the loop
    // survived the exception.
    QMetaObject::invokeMethod(
        &object, [&] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitFor([&] { return delivered; }));
}

} // namespace
} // namespace mosvik
