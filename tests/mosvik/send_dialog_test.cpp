// The "Send Jigsaw to Friend" dialog and the send command: controls, the choice of a web page or a
// program, tab order, the message limit, Browse, and whole sends answered through the replaceable
// boxes and file chooser.

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "game/player_payload.h"
#include "game/web_page.h"
#include "mosvik/main_window.h"
#include "mosvik/send_dialog.h"
#include "support/save_targets.h"
#include "support/test_files.h"
#include "tests/game/memory_settings_store.h"
#include "ui/file_filter.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Checks the send dialog's layout, the names it proposes for each kind, its tab order, its message
// limit and Browse, and then runs whole sends of the SendJigsaw command. The command's message
// box, yes/no question and file chooser are replaced by recorders. SendDialogTest shows one
// program-only dialog per test, and tests that need the choice of kind build their own dialog with
// a second argument of true. SendJigsawTest writes a stub, a page template and a picture into a
// temporary folder. RunRounds answers each modal showing of the dialog with one round, so when a
// failed write brings the dialog back, the next round answers it. Written files are checked byte
// by byte against the stub, the picture and the 280-byte trailer that the checks read at their
// end.
QString FromPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The dialog's controls, found by their object names. The choice of kind is null when no page is
// offered; any other control that is missing fails the test.
struct Controls {
    QGroupBox* KindGroup = nullptr;
    QRadioButton* PageChoice = nullptr;
    QRadioButton* ProgramChoice = nullptr;
    QGroupBox* FileNameGroup = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QGroupBox* MessageGroup = nullptr;
    QPlainTextEdit* MessageEdit = nullptr;
    QPushButton* CreateButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

// The kind group is found with a plain findChild, which gives null when it is absent. The two
// choices are looked up only inside that branch, so in a program-only dialog they stay null as
// well.
Controls Of(const SendDialog& form) {
    Controls c;
    c.KindGroup = form.findChild<QGroupBox*>(QStringLiteral("KindGroup"));
    if (c.KindGroup) {
        c.PageChoice = test::Child<QRadioButton>(&form, "PageChoice");
        c.ProgramChoice = test::Child<QRadioButton>(&form, "ProgramChoice");
    }
    c.FileNameGroup = test::Child<QGroupBox>(&form, "FileNameGroup");
    c.FileNameEdit = test::Child<QLineEdit>(&form, "FileNameEdit");
    c.BrowseButton = test::Child<QPushButton>(&form, "BrowseButton");
    c.MessageGroup = test::Child<QGroupBox>(&form, "MessageGroup");
    c.MessageEdit = test::Child<QPlainTextEdit>(&form, "MessageEdit");
    c.CreateButton = test::Child<QPushButton>(&form, "CreateButton");
    c.CancelButton = test::Child<QPushButton>(&form, "CancelButton");
    return c;
}

// Types text key by key, also characters that have no key of their own.
void TypeText(QWidget* widget, const QString& text) {
    // A character outside the basic plane is two UTF-16 units, a high surrogate and then a low
    // one. Both go into one key event, so the widget never sees half a pair, and i then steps past
    // the low unit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        // The event carries the character as its text and has no key code, so the edit inserts the
        // text itself.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

// Clicks a choice on its round mark, where a click takes whatever the length of the words.
void ClickChoice(QRadioButton* choice) {
    // x = 6 lands on the round mark at the left edge, and y is half the button's height, for
    // example 9 for a height of 19.
    QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, QPoint(6, choice->height() / 2));
}

class SendDialogTest : public ::testing::Test {
  protected:
    // The window must be active before a test starts, because the focus and Tab checks read
    // QApplication::focusWidget.
    void SetUp() override {
        test::EnsureApplication();
        Window = std::make_unique<SendDialog>();
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    // Built with the default arguments, so it is the program-only dialog with no choice of kind.
    std::unique_ptr<SendDialog> Window;
};

TEST_F(SendDialogTest, HasItsControlsWhereTheyBelong) {
    EXPECT_EQ(Window->windowTitle(), "Send Jigsaw to Friend");
    EXPECT_EQ(Window->size(), QSize(341, 218));
    // Equal minimum and maximum sizes mean the dialog has a fixed size and cannot be resized.
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
    struct Case {
        QWidget* Control;
        QWidget* Parent;
        QRect Place;
        QString Text;
    };
    const Case cases[] = {
        {Of(*Window).FileNameGroup, Window.get(), {8, 8, 321, 81}, " File name "},
        {Of(*Window).FileNameEdit, Of(*Window).FileNameGroup, {8, 24, 305, 21}, ""},
        {Of(*Window).BrowseButton, Of(*Window).FileNameGroup, {200, 48, 115, 25}, "Browse..."},
        {Of(*Window).MessageGroup, Window.get(), {8, 96, 321, 81}, " Message "},
        {Of(*Window).MessageEdit, Of(*Window).MessageGroup, {16, 16, 289, 49}, ""},
        {Of(*Window).CreateButton, Window.get(), {32, 184, 161, 25}, "Create exe file"},
        {Of(*Window).CancelButton, Window.get(), {224, 184, 75, 25}, "Cancel"},
    };
    // Each case checks the parent, the geometry in the parent's coordinates, the visibility and
    // the words. The words are read from whichever widget class the control turns out to be, and
    // both edits are expected to be empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control->metaObject()->className() + (": " + c.Text.toStdString()));
        EXPECT_EQ(c.Control->parentWidget(), c.Parent);
        EXPECT_EQ(c.Control->geometry(), c.Place);
        EXPECT_TRUE(c.Control->isVisible());
        QString text;
        if (auto* box = qobject_cast<QGroupBox*>(c.Control)) text = box->title();
        if (auto* button = qobject_cast<QPushButton*>(c.Control)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(c.Control)) text = edit->text();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(c.Control)) text = memo->toPlainText();
        EXPECT_EQ(text, c.Text);
    }
    // The create button is the default, which is why Return in the file name accepts the dialog in
    // ButtonsCloseTheDialog.
    EXPECT_TRUE(Of(*Window).CreateButton->isDefault());
    EXPECT_FALSE(Of(*Window).BrowseButton->isDefault());
    EXPECT_FALSE(Of(*Window).CancelButton->isDefault());
#ifndef _WIN32
    // Outside Windows the program filter is a plain star pattern, which matches any file name.
    EXPECT_EQ(ToQtNameFilters(SendDialog::ProgramFilter), QStringList{"Executable files (*)"});
#endif
}

TEST_F(SendDialogTest, OffersAWebPageOrAProgramWhenTheBuildMakesPages) {
    // The fixture's dialog was made without the second argument, so it has no kind group, no radio
    // buttons at all, and it reports Program.
    EXPECT_EQ(Of(*Window).KindGroup, nullptr);
    EXPECT_TRUE(Window->findChildren<QRadioButton*>().isEmpty());
    EXPECT_EQ(Window->Kind(), SentPuzzleKind::Program);

    // A second argument of true asks for the page choice. The dialog grows by 68 pixels, and every
    // control below the choice moves down by the same 68.
    SendDialog form(nullptr, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(341, 218 + 68));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    struct Case {
        QWidget* Control;
        QWidget* Parent;
        QRect Place;
        QString Text;
    };
    const Case cases[] = {
        {Of(form).KindGroup, &form, {8, 8, 321, 61}, " Send as "},
        {Of(form).PageChoice, Of(form).KindGroup, {16, 16, 289, 19}, "A web page, for any computer or phone"},
#ifndef _WIN32
        {Of(form).ProgramChoice, Of(form).KindGroup, {16, 36, 289, 19}, "A program for Linux"},
#endif
        // The controls of the program-only dialog keep their places below the choice.
        {Of(form).FileNameGroup, &form, {8, 8 + 68, 321, 81}, " File name "},
        {Of(form).MessageGroup, &form, {8, 96 + 68, 321, 81}, " Message "},
        {Of(form).CreateButton, &form, {32, 184 + 68, 161, 25}, "Create web page"},
        {Of(form).CancelButton, &form, {224, 184 + 68, 75, 25}, "Cancel"},
    };
    // A control that this build lacks fails here on ASSERT_NE, before its null pointer is used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        ASSERT_NE(c.Control, nullptr);
        EXPECT_EQ(c.Control->parentWidget(), c.Parent);
        EXPECT_EQ(c.Control->geometry(), c.Place);
        EXPECT_TRUE(c.Control->isVisible());
        QString text;
        if (auto* box = qobject_cast<QGroupBox*>(c.Control)) text = box->title();
        // QAbstractButton covers both the radio buttons and the push buttons, so one cast reads
        // both kinds of label.
        if (auto* button = qobject_cast<QAbstractButton*>(c.Control)) text = button->text();
        EXPECT_EQ(text, c.Text);
        // The words fit their place.
        if (qobject_cast<QRadioButton*>(c.Control)) {
            // A size hint no wider than 289 means the label is not cut off inside its place.
            EXPECT_LE(c.Control->sizeHint().width(), c.Place.width());
        }
    }
    // A fresh dialog that offers the choice opens on the page, and Kind agrees with the checked
    // button.
    EXPECT_TRUE(Of(form).PageChoice->isChecked());
    EXPECT_EQ(form.Kind(), SentPuzzleKind::WebPage);
}

TEST_F(SendDialogTest, TheNameFollowsTheChoice) {
    // Expected names are built from ExecutableSuffix rather than written out, so they hold
    // whatever that suffix is.
    const std::string program(ExecutableSuffix);
    struct NameCase {
        QString Name;
        SentPuzzleKind Kind;
        QString Expected;
    };
    const NameCase names[] = {
        {"/pictures/tiger.html", SentPuzzleKind::Program,
         QString::fromStdString("/pictures/tiger" + program)},
        {QString::fromStdString("/pictures/tiger" + program), SentPuzzleKind::WebPage,
         "/pictures/tiger.html"},
        {"/pictures/tiger.html", SentPuzzleKind::WebPage, "/pictures/tiger.html"},
        {"/pictures/tiger.HTM", SentPuzzleKind::WebPage, "/pictures/tiger.html"},
        {"/pictures/tiger.Html", SentPuzzleKind::Program,
         QString::fromStdString("/pictures/tiger" + program)},
        {"/home/ann/for-bob", SentPuzzleKind::WebPage, "/home/ann/for-bob.html"},
        {"/pictures.html/tiger", SentPuzzleKind::WebPage, "/pictures.html/tiger.html"},
        {"/pictures/.html", SentPuzzleKind::Program, QString::fromStdString("/pictures/.html" + program)},
        {"", SentPuzzleKind::WebPage, ""},
    };
    // NameForKind on its own follows these rules. An ending of .html or .htm, in any letter case,
    // is swapped for the suffix or for .html. A name with no ending gets the new one. A dot in a
    // folder name is left alone. A name that is only .html counts as having no ending. An empty
    // name stays empty.
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(NameForKind(c.Name, c.Kind), c.Expected);
    }

    // Clicked in the dialog, with the create button's words.
    SendDialog form(nullptr, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Clicking a choice rewrites the name in the edit and relabels the create button to match.
    Of(form).FileNameEdit->setText("/pictures/tiger.html");
    ClickChoice(Of(form).ProgramChoice);
    EXPECT_EQ(form.Kind(), SentPuzzleKind::Program);
    EXPECT_EQ(Of(form).FileNameEdit->text().toStdString(), "/pictures/tiger" + program);
    EXPECT_EQ(Of(form).CreateButton->text(), "Create exe file");
    ClickChoice(Of(form).PageChoice);
    EXPECT_EQ(form.Kind(), SentPuzzleKind::WebPage);
    EXPECT_EQ(Of(form).FileNameEdit->text(), "/pictures/tiger.html");
    EXPECT_EQ(Of(form).CreateButton->text(), "Create web page");
    // SetKind changes the name just as a click does, and it also checks the matching radio button.
    form.SetKind(SentPuzzleKind::Program);
    EXPECT_TRUE(Of(form).ProgramChoice->isChecked());
    EXPECT_EQ(Of(form).FileNameEdit->text().toStdString(), "/pictures/tiger" + program);

    // Browse offers the files of the chosen kind.
    QStringList filters;
    // Emptying ChooseFile makes Browse open a real QFileDialog. The watcher reads its filters and
    // rejects it, and a rejected dialog leaves the name as it was.
    form.ChooseFile = {};
    test::WhenModalOf<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // The kind is set back to the page first, so the filters read are the page's.
    form.SetKind(SentPuzzleKind::WebPage);
    QTest::mouseClick(Of(form).BrowseButton, Qt::LeftButton);
    EXPECT_EQ(filters, QStringList{"Web pages (*.html *.htm)"});
    EXPECT_EQ(Of(form).FileNameEdit->text(), "/pictures/tiger.html");
}

TEST_F(SendDialogTest, TabWalksTheControlsInOrder) {
    // The file name edit holds the focus when the dialog opens.
    EXPECT_EQ(QApplication::focusWidget(), Of(*Window).FileNameEdit);
    const QWidget* expected[] = {Of(*Window).BrowseButton, Of(*Window).MessageEdit, Of(*Window).CreateButton,
                                 Of(*Window).CancelButton, Of(*Window).FileNameEdit};
    // Each Tab starts from the current focus widget, so a wrong stop shows at the step where it
    // happens. The last Tab wraps back to the file name.
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // Return in the memo starts a new line instead of closing the dialog.
    Of(*Window).MessageEdit->setFocus();
    QTest::keyClicks(Of(*Window).MessageEdit, "a");
    QTest::keyClick(Of(*Window).MessageEdit, Qt::Key_Return);
    QTest::keyClicks(Of(*Window).MessageEdit, "b");
    EXPECT_TRUE(Window->isVisible());
    // MessageText gives the break as a carriage return and a line feed, two characters, which is
    // why a break counts two against the limit.
    EXPECT_EQ(Window->MessageText(), "a\r\nb");
}

TEST_F(SendDialogTest, TabWalksFromTheChoiceOfKind) {
    SendDialog form(nullptr, true);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The file name still has the first focus, even though the choice sits above it.
    EXPECT_EQ(QApplication::focusWidget(), Of(form).FileNameEdit);
    // The choice is one stop, at the chosen kind; the arrow keys move between the two.
    const QWidget* expected[] = {Of(form).BrowseButton, Of(form).MessageEdit, Of(form).CreateButton,
                                 Of(form).CancelButton, Of(form).PageChoice,  Of(form).FileNameEdit};
    // The choice comes after Cancel and before the wrap to the file name, and only the checked
    // page button is a stop.
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    Of(form).PageChoice->setFocus();
    // Down moves the focus to the program choice and checks it, so the arrow keys also change
    // Kind.
    QTest::keyClick(Of(form).PageChoice, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), Of(form).ProgramChoice);
    EXPECT_EQ(form.Kind(), SentPuzzleKind::Program);
    // Tab from the program choice leaves the group at once and goes on to the file name.
    QTest::keyClick(Of(form).ProgramChoice, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Of(form).FileNameEdit);
}

TEST_F(SendDialogTest, ButtonsCloseTheDialog) {
    struct Case {
        const char* Name;
        std::function<void(SendDialog&)> Act;
        QDialog::DialogCode Result;
    };
    const Case cases[] = {
        {"Create exe file", [](SendDialog& f) { QTest::mouseClick(Of(f).CreateButton, Qt::LeftButton); },
         QDialog::Accepted},
        {"Return in the file name",
         [](SendDialog& f) { QTest::keyClick(Of(f).FileNameEdit, Qt::Key_Return); }, QDialog::Accepted},
        {"Cancel", [](SendDialog& f) { QTest::mouseClick(Of(f).CancelButton, Qt::LeftButton); },
         QDialog::Rejected},
        {"Esc", [](SendDialog& f) { QTest::keyClick(Of(f).FileNameEdit, Qt::Key_Escape); },
         QDialog::Rejected},
    };
    // Each case makes a fresh dialog. The watcher acts once exec has made the dialog modal, and
    // exec's return value shows which way it closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SendDialog form;
        // The cast expects the modal widget to be this very dialog.
        test::WhenModal([&](QWidget* modal) { c.Act(*qobject_cast<SendDialog*>(modal)); });
        EXPECT_EQ(form.exec(), c.Result);
    }
}

TEST_F(SendDialogTest, MemoRefusesMoreThanTheMessageHolds) {
    struct Case {
        const char* Name;
        QString Before, After; // text around the cursor before the input
        QString Typed;         // typed key by key
        QString Pasted;        // inserted at once
        QString Expected;
    };
    const QString e = QString::fromUtf8("\xC3\xA9");            // in Windows-1252: one byte
    const QString l = QString::fromUtf8("\xC5\x81");            // not in Windows-1252; 2 bytes in UTF-8
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // 4 bytes, a surrogate pair
    // full holds 254 x's, which the cases show is the most the memo takes.
    const QString full(254, 'x');
    // The numbers, traced through the cases. 252 x's plus l make 254 bytes in UTF-8 and fit, while
    // 253 x's plus l make 255. After 200 e's, each e costs two bytes once l forces UTF-8, so 402
    // bytes is too many and only the l is dropped. "ab" and "cd" use 4 of the 254, leaving room
    // for 250 p's. 251 x's plus the 4-byte clef would make 255, so the whole pair is dropped. 250
    // x's plus the clef make 254, so the z after it is refused.
    const Case cases[] = {
        {"the 254th character is taken", QString(253, 'x'), "", "y", "", QString(253, 'x') + "y"},
        {"the 255th is refused", full, "", "y", "", full},
        {"a line break counts two", QString(253, 'x'), "", "\n", "", QString(253, 'x')},
        {"an accented character counts one", QString(253, 'x'), "", e, "", QString(253, 'x') + e},
        {"254 accented characters fit, the 255th is refused", e.repeated(254), "", e, "", e.repeated(254)},
        {"a character outside Windows-1252 makes all count in UTF-8", QString(253, 'x'), "", l, "",
         QString(253, 'x')},
        {"that character fits in UTF-8", QString(252, 'x'), "", l, "", QString(252, 'x') + l},
        {"typed after 200 accented characters only it is taken back", e.repeated(200), "", l, "",
         e.repeated(200)},
        {"a pasted text keeps what fits", "ab", "cd", "", QString(300, 'p'), "ab" + QString(250, 'p') + "cd"},
        {"pasted accented text keeps 254 characters", "", "", "", e.repeated(300), e.repeated(254)},
        {"a pasted pair is not split", QString(251, 'x'), "", "", clef, QString(251, 'x')},
        {"a pasted pair that fits", QString(250, 'x'), "", "", clef + "z", QString(250, 'x') + clef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The text is set in one go and the cursor is placed between Before and After, so any
        // input lands in the middle whenever After is not empty.
        Of(*Window).MessageEdit->setPlainText(c.Before + c.After);
        QTextCursor cursor = Of(*Window).MessageEdit->textCursor();
        cursor.setPosition(int(c.Before.size()));
        Of(*Window).MessageEdit->setTextCursor(cursor);
        Of(*Window).MessageEdit->setFocus();
        if (!c.Typed.isEmpty()) {
            // A line break is typed as the Return key, and any other text goes through TypeText.
            if (c.Typed == "\n")
                QTest::keyClick(Of(*Window).MessageEdit, Qt::Key_Return);
            else
                TypeText(Of(*Window).MessageEdit, c.Typed);
        }
        // insertPlainText puts the whole text in at once, as a paste does, and the memo keeps only
        // the part that fits.
        if (!c.Pasted.isEmpty()) Of(*Window).MessageEdit->insertPlainText(c.Pasted);
        EXPECT_EQ(Of(*Window).MessageEdit->toPlainText(), c.Expected);
        // What the memo holds is stored whole.
        EXPECT_LE(MessageFieldBytes(Window->MessageText()), MaxMessageBytes);
        EXPECT_EQ(DecodeMessage(EncodeMessage(Window->MessageText())), Window->MessageText());
    }
}

TEST_F(SendDialogTest, BrowseOffersTheNameAndTakesTheChoice) {
    QStringList proposed;
    std::optional<QString> answer = "/home/ann/for-bob";
    // The replaced chooser records the name it is offered and returns answer. Its parent must be
    // the dialog itself.
    Window->ChooseFile = [&](QWidget* parent, const QString& name) {
        EXPECT_EQ(parent, Window.get());
        proposed << name;
        return answer;
    };
    Of(*Window).FileNameEdit->setText("/pictures/tiger");
    QTest::mouseClick(Of(*Window).BrowseButton, Qt::LeftButton);
    EXPECT_EQ(Of(*Window).FileNameEdit->text(), "/home/ann/for-bob");
    // With no answer, as when a chooser is cancelled, the edit keeps the name chosen by the first
    // Browse.
    answer.reset();
    QTest::mouseClick(Of(*Window).BrowseButton, Qt::LeftButton);
    EXPECT_EQ(Of(*Window).FileNameEdit->text(), "/home/ann/for-bob");
    // Each Browse offers the edit's current text, so the second offer is the name that the first
    // one chose.
    EXPECT_EQ(proposed, (QStringList{"/pictures/tiger", "/home/ann/for-bob"}));
    EXPECT_TRUE(Window->isVisible());
}

// Whole sends, with the dialog answered as a user would and the boxes recorded.
class SendJigsawTest : public ::testing::Test {
  protected:
    // Writes the stub, a page template and a 50 by 40 picture into Dir. It then points the
    // command's documents folder at Documents, and replaces the command's message box and question
    // with recorders.
    void SetUp() override {
        test::EnsureApplication();
        test::WriteBytes(Stub, StubBytes);
        // The template is the head, the placeholder and the tail, so a written page can be split
        // at the known head and tail.
        const std::string page = PageHead + std::string(PagePlaceholder) + PageTail;
        test::WriteBytes(PageTemplate, Bytes(page.begin(), page.end()));
        test::WriteJpeg(Dir / "tiger.jpg", test::PatternPicture(50, 40));
        Send.DocumentsFolder = Documents.Path();
        // Shown keeps each message and its icon, in the order they appear.
        Send.ShowMessage = [this](QWidget*, const std::string& text, Icon icon) {
            Shown.push_back({text, icon});
        };
        // Each question takes the next reply from the front of Replies. A question with no reply
        // left fails the test and is answered no, so it overwrites nothing.
        Send.AskYesNo = [this](QWidget*, const std::string& text) {
            Questions.push_back(text);
            EXPECT_FALSE(Replies.empty()) << "unexpected question: " << text;
            if (Replies.empty()) return false;
            const bool yes = Replies.front();
            Replies.erase(Replies.begin());
            return yes;
        };
    }
    // Level 4, placement 2, zoom 80 and background 0 are the values the trailer checks expect. The
    // stub is the fixture's own, no page is offered, and the template path is empty.
    SendRequest Request() const { return {(Dir / "tiger.jpg").string(), 4, 2, 80, 0, Stub, false, {}}; }
    // A request of a build that makes web pages, with a small template of its own.
    SendRequest PageRequest() const {
        SendRequest request = Request();
        request.OfferPage = true;
        request.PageTemplatePath = PageTemplate;
        return request;
    }
    // One showing of the dialog: acts on it and closes it.
    using Round = std::function<void(SendDialog&)>;
    // Runs the command with the dialog answered once per round, in turn; a showing more fails.
    void RunRounds(const SendRequest& request, const std::vector<Round>& rounds) {
        // Shown and Questions start empty for each run, while Replies stay as the test set them.
        Shown.clear();
        Questions.clear();
        // Holds one flag per armed watch. Each watch arms the next one as it fires, before its
        // round acts, so a dialog reopened by that round already has a watcher.
        std::vector<std::shared_ptr<bool>> answered;
        std::size_t next = 0;
        std::function<void()> arm = [&] {
            answered.push_back(test::WhenModalOf<SendDialog>([&](SendDialog* form) {
                const std::size_t round = next++;
                arm();
                if (round < rounds.size()) {
                    rounds[round](*form);
                } else {
                    ADD_FAILURE() << "the dialog came back once more";
                    QTest::mouseClick(Of(*form).CancelButton, Qt::LeftButton);
                }
            }));
        };
        arm();
        // Run blocks until the command ends, and a watcher answers each showing of the dialog.
        Send.Run(nullptr, request);
        *answered.back() = true; // the watch for one more showing is called off
        answered.pop_back();
        // Once the unfired last watch is dropped, one flag remains for each showing, so this
        // compares showings with rounds. Extra showings already failed inside the watcher.
        EXPECT_EQ(answered.size(), rounds.size()) << "the dialog was shown fewer times";
    }
    // Runs the command; fill acts on the dialog, and the dialog then closes with OK unless ok is false.
    void Run(const SendRequest& request, const std::function<void(SendDialog&)>& fill, bool ok = true) {
        // fill is captured by reference, which holds because RunRounds finishes before Run
        // returns.
        RunRounds(request, {[&](SendDialog& form) {
                      if (fill) fill(form);
                      QTest::mouseClick(ok ? Of(form).CreateButton : Of(form).CancelButton, Qt::LeftButton);
                  }});
    }
    static std::function<void(SendDialog&)> Type(const QString& message) {
        // keyClicks adds the message at the memo's cursor.
        return [message](SendDialog& form) { QTest::keyClicks(Of(form).MessageEdit, message); };
    }
    // Returns the sorted file names in Dir. Comparing them before and after a send shows exactly
    // what it wrote.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Decodes the last 280 bytes of the file, where a player file and a page's puzzle keep their
    // trailer.
    PlayerTrailer TrailerOf(const fs::path& file) const {
        const Bytes bytes = test::ReadBytes(file);
        return PlayerTrailer::Decode(
            std::span<const std::uint8_t, 280>(bytes.data() + bytes.size() - 280, 280));
    }
    // These are the exact texts of the command's boxes, so Shown and Questions compare whole
    // strings.
    std::string Created(const fs::path& file) const {
        return "File " + file.string() + " has been created. You may now send it to your friend via e-mail.";
    }
    std::string Exists(const fs::path& file) const {
        return "File " + file.string() + " is exist. Do you want to overwrite it?";
    }

    // Dir is declared before the paths built from it, because members are initialised in
    // declaration order.
    test::TempDir Dir;
    // A program file starts with these 2500 bytes, so its length is 2500 plus the picture plus
    // 280.
    const Bytes StubBytes = Bytes(2500, 0x7F);
    const fs::path Stub = Dir / "mosvik.e32";
    const fs::path PageTemplate = Dir / "mosvik-page.html";
    const std::string PageHead = "<html><script type=\"application/octet-stream\" id=\"mosvik-puzzle\">";
    const std::string PageTail = "</script></html>\n";
    // The names the command proposes beside the picture: tiger with the program suffix, or
    // tiger.html.
    const fs::path Proposed = Dir / ("tiger" + std::string(ExecutableSuffix));
    const fs::path ProposedPage = Dir / "tiger.html";
    // Used as the command's documents folder, where names are proposed when the picture's folder
    // cannot take a file.
    test::TempDir Documents;
    SendJigsaw Send;
    std::vector<std::pair<std::string, Icon>> Shown;
    std::vector<std::string> Questions;
    // Answers to the yes/no question, used from the front.
    std::vector<bool> Replies;
};

TEST_F(SendJigsawTest, WritesThePlayerFileUnderTheProposedName) {
    QString offered;
    Run(Request(), [&](SendDialog& form) {
        offered = Of(form).FileNameEdit->text();
        EXPECT_TRUE(Of(form).MessageEdit->toPlainText().isEmpty());
        QTest::keyClicks(Of(form).MessageEdit, "Have fun");
        QTest::keyClick(Of(form).MessageEdit, Qt::Key_Return);
        QTest::keyClicks(Of(form).MessageEdit, "Ann");
    });
    // The proposed name is the picture's stem with the program suffix, in the picture's own
    // folder.
    EXPECT_EQ(offered, FromPath(Proposed));
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Shown, (decltype(Shown){{Created(Proposed), Icon::Information}}));
    const Bytes picture = test::ReadBytes(Dir / "tiger.jpg");
    const Bytes file = test::ReadBytes(Proposed);
    // A program file is the stub, then the picture's bytes unchanged, then the 280-byte trailer.
    ASSERT_EQ(file.size(), StubBytes.size() + picture.size() + 280);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + std::ptrdiff_t(StubBytes.size())));
    const PlayerTrailer trailer = TrailerOf(Proposed);
    // Return in the memo is stored as a carriage return and a line feed.
    EXPECT_EQ(trailer.Message, "Have fun\r\nAnn");
    EXPECT_EQ(trailer.Level, 4);
    EXPECT_EQ(trailer.Placement, 2);
    EXPECT_EQ(trailer.ZoomPercent, 80);
    EXPECT_EQ(trailer.BackgroundColor, 0u);
    EXPECT_EQ(trailer.PictureIsBitmap, 0);
    EXPECT_EQ(trailer.PictureSize, std::int32_t(picture.size()));
}

TEST_F(SendJigsawTest, AnAccentedMessageIsStoredOneByteACharacter) {
    // The literal is split after the hex escape that a letter follows, so the letter is not read
    // as one more hex digit.
    const QString message = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                              "e, Zo\xC3\xAB \xE2\x82\xAC");
    Run(Request(), [&](SendDialog& form) { TypeText(Of(form).MessageEdit, message); });
    const Bytes file = test::ReadBytes(Proposed);
    ASSERT_GE(file.size(), 280u);
    // The first 14 bytes of the trailer are the start of the message field. They hold the 12
    // characters at one byte each, then zero bytes.
    const std::string field(file.end() - 280, file.end() - 280 + 14);
    EXPECT_EQ(field, std::string("Gr\xFC\xDF"
                                 "e, Zo\xEB \x80\0",
                                 14));
    // Decoded, the field gives back the typed text in UTF-8.
    EXPECT_EQ(TrailerOf(Proposed).Message, message.toStdString());
}

TEST_F(SendJigsawTest, BrowseChoosesAnotherName) {
    const fs::path chosen = Dir / "for-bob";
    // The chooser is offered the proposed name and answers with a name that has no ending. The
    // command writes under exactly that name, adds no suffix, and writes nothing under the
    // proposed name.
    Send.ChooseFile = [&](QWidget*, const QString& name) -> std::optional<QString> {
        EXPECT_EQ(name, FromPath(Proposed));
        return FromPath(chosen);
    };
    Run(Request(), [](SendDialog& form) { QTest::mouseClick(Of(form).BrowseButton, Qt::LeftButton); });
    EXPECT_EQ(Shown, (decltype(Shown){{Created(chosen), Icon::Information}}));
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(Proposed));
}

TEST_F(SendJigsawTest, AsksBeforeReplacingAFile) {
    Run(Request(), Type("first"));
    const Bytes first = test::ReadBytes(Proposed);

    // No to the question leaves the first file untouched and shows no message.
    Replies = {false};
    Run(Request(), Type("second"));
    EXPECT_EQ(Questions, std::vector<std::string>{Exists(Proposed)});
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(test::ReadBytes(Proposed), first);

    Replies = {true};
    SendRequest other = Request();
    // A different level and message in the trailer prove the file was rewritten. Its size stays
    // the same because only trailer fields differ.
    other.Level = 1;
    Run(other, Type("third"));
    EXPECT_EQ(Questions, std::vector<std::string>{Exists(Proposed)});
    EXPECT_EQ(Shown, (decltype(Shown){{Created(Proposed), Icon::Information}}));
    EXPECT_EQ(test::ReadBytes(Proposed).size(), first.size());
    EXPECT_EQ(TrailerOf(Proposed).Message, "third");
    EXPECT_EQ(TrailerOf(Proposed).Level, 1);
    // The listing names the program plain tiger, so this expectation holds only where
    // ExecutableSuffix is empty.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"mosvik-page.html", "mosvik.e32", "tiger", "tiger.jpg"}));
}

TEST_F(SendJigsawTest, FailuresTellWhyAndWriteNothing) {
    const std::string noStub = "Cannot create the executable file. Make sure that you have mosvik.e32 file.";
    const std::string noTemplate =
        "Cannot create the web page. Make sure that you have mosvik-page.html file.";
    struct Case {
        const char* Name;
        std::function<void(SendRequest&)> Change;
        std::vector<std::pair<std::string, Icon>> Expected;
        bool Ok = true;
    };
    // Each case breaks one input, or cancels, and expects one error box, or none at all.
    const Case cases[] = {
        {"cancelled", {}, {}, false},
        {"missing stub", [&](SendRequest& r) { r.StubPath = Dir / "none.e32"; }, {{noStub, Icon::Error}}},
        {"missing page template",
         [&](SendRequest& r) {
             r.OfferPage = true;
             r.PageTemplatePath = Dir / "none.html";
         },
         {{noTemplate, Icon::Error}}},
        {"a page template without its placeholder",
         [&](SendRequest& r) {
             r.OfferPage = true;
             // The stub's bytes serve as a template that lacks the placeholder.
             r.PageTemplatePath = Stub;
         },
         {{noTemplate, Icon::Error}}},
        {"picture gone since it was loaded",
         [&](SendRequest& r) { r.ImageFileName = (Dir / "gone.jpg").string(); },
         {{"Cannot open file " + (Dir / "gone.jpg").string() + ".", Icon::Error}}},
        {"picture gone, for a page",
         [&](SendRequest& r) {
             // A page request with a missing picture gets the same message as a program request.
             r = PageRequest();
             r.ImageFileName = (Dir / "gone.jpg").string();
         },
         {{"Cannot open file " + (Dir / "gone.jpg").string() + ".", Icon::Error}}},
    };
    // The listing taken before all the cases must still hold after each one, so no failure leaves
    // a partial file behind.
    const std::vector<std::string> before = Listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SendRequest request = Request();
        if (c.Change) c.Change(request);
        // Cancel is the only case that closes the dialog without pressing Create.
        Run(request, Type("hi"), c.Ok);
        EXPECT_EQ(Shown, c.Expected);
        EXPECT_TRUE(Questions.empty());
        EXPECT_EQ(Listing(), before);
    }
}

#ifndef _WIN32
// While it lives, the process has the rights of an ordinary user on files when it runs as root,
// whom the mode of a folder does not stop.
class OrdinaryUser {
  public:
    static constexpr uid_t Nobody = 65534;
    // Only a process running as root changes its ids. The group goes first, because once the user
    // id is no longer root the process may no longer change its group.
    OrdinaryUser() : WasRoot(::geteuid() == 0) {
        if (WasRoot) {
            EXPECT_EQ(::setegid(Nobody), 0);
            EXPECT_EQ(::seteuid(Nobody), 0);
        }
    }
    // The user id is restored first, to regain the right to set the group back.
    ~OrdinaryUser() {
        if (WasRoot) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    // Copying is forbidden, so the ids are restored exactly once.
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

  private:
    // Records whether the ids were changed, so the destructor undoes only what the constructor
    // did.
    bool WasRoot;
};
#endif

TEST_F(SendJigsawTest, TheProposedNameLiesWhereAFileCanBeWritten) {
    const fs::path plain = Dir / "plain";
    test::WriteBytes(plain, {1});
    struct Case {
        const char* Name;
        std::string Picture;
        fs::path Proposed; // the page's name; the program's is the same without ".html"
        bool AsOrdinaryUser = false;
    };
    // When the picture's folder cannot take a file, the proposed name moves to Documents. It keeps
    // the picture's stem, with .html or the suffix.
    std::vector<Case> cases = {
        {"beside the picture", (Dir / "tiger.jpg").string(), Dir / "tiger.html"},
        {"a folder that is a file", (plain / "tiger.jpg").string(), Documents / "tiger.html"},
        {"a missing folder", (Dir / "gone" / "tiger.jpeg").string(), Documents / "tiger.html"},
    };
#ifndef _WIN32
    const fs::path readOnly = Dir / "read-only";
    fs::create_directory(readOnly);
    test::WriteJpeg(readOnly / "tiger.jpg", test::PatternPicture(20, 20));
    // With mode 0555, only an ordinary user is kept out of the folder, so that case runs as one.
    // Documents is opened to all because that user must be able to use it.
    fs::permissions(readOnly, fs::perms(0555));
    fs::permissions(Documents.Path(), fs::perms(0777));
    cases.push_back(
        {"a read-only folder", (readOnly / "tiger.jpg").string(), Documents / "tiger.html", true});
    // A folder of the system's that takes no new file, whoever asks.
    cases.push_back({"the kernel's folder", "/proc/tiger.jpg", Documents / "tiger.html"});
#endif
    for (const Case& c : cases) {
        // Each case runs once with a page request and once with a program request.
        for (bool page : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (page ? ", page" : ", program"));
            SendRequest request = page ? PageRequest() : Request();
            request.ImageFileName = c.Picture;
            std::string expected = PathText(c.Proposed);
            // The program's name drops the 5 characters of .html and adds the suffix, so
            // Dir/tiger.html becomes Dir/tiger plus ExecutableSuffix.
            if (!page) expected = expected.substr(0, expected.size() - 5) + std::string(ExecutableSuffix);
            QString offered;
            {
#ifndef _WIN32
                // user lives only inside this block, so the root ids are back before the checks
                // and before the next case.
                std::optional<OrdinaryUser> user;
                if (c.AsOrdinaryUser) user.emplace();
#endif
                // The dialog is cancelled, so only the offered name is checked and nothing is
                // written.
                Run(
                    request, [&](SendDialog& form) { offered = Of(form).FileNameEdit->text(); }, false);
            }
            EXPECT_EQ(offered.toStdString(), expected);
        }
    }
#ifndef _WIN32
    // Gives the folder's owner write rights on it again.
    fs::permissions(readOnly, fs::perms(0755));
#endif
    // Proposing a name, even one in Documents, leaves no file behind.
    EXPECT_EQ(test::FolderEntries(Documents.Path()), std::vector<std::string>{});
}

TEST_F(SendJigsawTest, AFileThatCannotBeWrittenIsToldAndTheDialogComesBack) {
    const fs::path plain = Dir / "plain";
    test::WriteBytes(plain, {1});
    fs::create_directory(Dir / "taken");
    struct Case {
        const char* Name;
        fs::path Target;
        std::string Reason;
        bool Page;
        bool AsOrdinaryUser = false;
        std::vector<bool> Replies = {}; // to the overwrite question
    };
    // Each target fails for a reason that the system reports, which the shown message quotes after
    // the path.
    std::vector<Case> cases = {
        {"a folder that is a file", plain / "friend.html", "Not a directory", true},
        {"a folder that is a file, program", plain / "friend", "Not a directory", false},
        {"a missing folder", Dir / "gone" / "friend.html", "No such file or directory", true},
        {"a folder of that name", Dir / "taken", "Is a directory", false},
    };
#ifndef _WIN32
    const fs::path readOnly = Dir / "read-only";
    fs::create_directory(readOnly);
    test::WriteBytes(readOnly / "old.html", {1, 2, 3});
    fs::permissions(readOnly, fs::perms(0555));
    // Where the dialog's second round writes.
    fs::permissions(Dir.Path(), fs::perms(0777));
    // These cases run as an ordinary user, for whom mode 0555 blocks new files.
    cases.push_back({"a read-only folder", readOnly / "friend.html", "Permission denied", true, true});
    cases.push_back({"a read-only folder, program", readOnly / "friend", "Permission denied", false, true});
    // Here the file already exists, so the overwrite question is asked and answered yes before the
    // write fails. The old file keeps its three bytes.
    cases.push_back({"over a file in a read-only folder",
                     readOnly / "old.html",
                     "Permission denied",
                     true,
                     true,
                     {true}});
#endif
    const fs::path good = Dir / "good";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The listing is taken for each case, after the previous case removed good.
        const std::vector<std::string> before = Listing();
        const QString message = "Have fun,\nAnn";
        QString keptName, keptMessage;
        SentPuzzleKind keptKind = SentPuzzleKind::Program;
        // Replies must be used up by the end, which proves the question was asked whenever the
        // case expects it.
        Replies = c.Replies;
        {
#ifndef _WIN32
            std::optional<OrdinaryUser> user;
            if (c.AsOrdinaryUser) user.emplace();
#endif
            // The first round sets a target that cannot be written and presses Create, and the
            // failure brings the dialog back. The second round records what the dialog kept, then
            // sends a program to good.
            RunRounds(PageRequest(),
                      {[&](SendDialog& form) {
                           form.SetKind(c.Page ? SentPuzzleKind::WebPage : SentPuzzleKind::Program);
                           Of(form).FileNameEdit->setText(FromPath(c.Target));
                           Of(form).MessageEdit->setPlainText(message);
                           QTest::mouseClick(Of(form).CreateButton, Qt::LeftButton);
                       },
                       [&](SendDialog& form) {
                           keptName = Of(form).FileNameEdit->text();
                           keptMessage = Of(form).MessageEdit->toPlainText();
                           keptKind = form.Kind();
                           // Send a program to another name, which works.
                           form.SetKind(SentPuzzleKind::Program);
                           Of(form).FileNameEdit->setText(FromPath(good));
                           QTest::mouseClick(Of(form).CreateButton, Qt::LeftButton);
                       }});
        }
        EXPECT_EQ(keptName, FromPath(c.Target));
        EXPECT_EQ(keptMessage, message);
        EXPECT_EQ(keptKind, c.Page ? SentPuzzleKind::WebPage : SentPuzzleKind::Program);
        EXPECT_TRUE(Replies.empty()) << "a question was not asked";
        EXPECT_EQ(Questions.size(), c.Replies.size());
        EXPECT_EQ(Shown, (decltype(Shown){
                             {"Cannot write file " + c.Target.string() + ": " + c.Reason + ".", Icon::Error},
                             {Created(good), Icon::Information}}));
        // The message set with a line feed is stored with a carriage return and line feed in the
        // second send.
        EXPECT_EQ(TrailerOf(good).Message, "Have fun,\r\nAnn");
        // good is removed, so the listing matches the one taken before this case.
        fs::remove(good);
        EXPECT_EQ(Listing(), before);
    }
#ifndef _WIN32
    // The read-only folder still holds only old.html, with its three bytes unchanged.
    EXPECT_EQ(test::ReadBytes(readOnly / "old.html"), (Bytes{1, 2, 3}));
    EXPECT_EQ(test::FolderEntries(readOnly), std::vector<std::string>{"old.html"});
    fs::permissions(readOnly, fs::perms(0755));
#endif
}

TEST_F(SendJigsawTest, WritesAWebPageThatHoldsThePuzzle) {
    QString offered, button;
    Run(PageRequest(), [&](SendDialog& form) {
        offered = Of(form).FileNameEdit->text();
        button = Of(form).CreateButton->text();
        QTest::keyClicks(Of(form).MessageEdit, "Have fun");
    });
    // A build that offers pages proposes tiger.html and labels the button for a page.
    EXPECT_EQ(offered, FromPath(ProposedPage));
    EXPECT_EQ(button, "Create web page");
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Shown, (decltype(Shown){{Created(ProposedPage), Icon::Information}}));
    // Only the page is written; no program appears beside it.
    EXPECT_FALSE(fs::exists(Proposed));

    const Bytes page = test::ReadBytes(ProposedPage);
    const std::string text(page.begin(), page.end());
    // The page is the template with its placeholder replaced, so it is the head, then base64 text,
    // then the tail.
    ASSERT_GT(text.size(), PageHead.size() + PageTail.size());
    ASSERT_EQ(text.substr(0, PageHead.size()), PageHead);
    ASSERT_EQ(text.substr(text.size() - PageTail.size()), PageTail);
    // AbortOnBase64DecodingErrors gives an empty result for text that is not valid base64, so the
    // size check below fails for such text.
    const QByteArray puzzle =
        QByteArray::fromBase64(QByteArray::fromStdString(text.substr(
                                   PageHead.size(), text.size() - PageHead.size() - PageTail.size())),
                               QByteArray::AbortOnBase64DecodingErrors);
    const Bytes picture = test::ReadBytes(Dir / "tiger.jpg");
    // The puzzle is the picture followed by the trailer, without the stub.
    ASSERT_EQ(std::size_t(puzzle.size()), picture.size() + 280);
    EXPECT_TRUE(
        std::equal(picture.begin(), picture.end(), reinterpret_cast<const std::uint8_t*>(puzzle.data())));
    const PlayerTrailer trailer = PlayerTrailer::Decode(std::span<const std::uint8_t, 280>(
        reinterpret_cast<const std::uint8_t*>(puzzle.data()) + picture.size(), 280));
    EXPECT_EQ(trailer.Message, "Have fun");
    EXPECT_EQ(trailer.Level, 4);
    EXPECT_EQ(trailer.Placement, 2);
    EXPECT_EQ(trailer.ZoomPercent, 80);
    EXPECT_EQ(trailer.PictureSize, std::int32_t(picture.size()));
    EXPECT_EQ(trailer.PictureIsBitmap, 0);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(ProposedPage.c_str(), &info), 0);
    // The 0111 mask covers the execute bits of the user, the group and others, and all three must
    // be off.
    EXPECT_EQ(info.st_mode & 0111, 0u) << "a page is not a program";
#endif

    // Over an existing page only after the question.
    Replies = {true};
    Run(PageRequest(), Type("again"));
    EXPECT_EQ(Questions, std::vector<std::string>{Exists(ProposedPage)});
    EXPECT_EQ(Shown, (decltype(Shown){{Created(ProposedPage), Icon::Information}}));
}

TEST_F(SendJigsawTest, TheLastChoiceIsRemembered) {
    test::MemorySettingsStore store;
    // The command keeps the kind it sent in this store.
    Send.SettingsKey = &store;
    struct Step {
        const char* Name;
        bool OfferPage;
        std::optional<SentPuzzleKind> Choose; // nothing: keep what the dialog offers
        bool Ok;
        SentPuzzleKind Offered;              // what the dialog opens with
        std::optional<std::uint32_t> Stored; // the value afterwards
    };
    // From the table: a sent program stores 2 and a sent page stores 1. A cancel, or a build
    // without pages, leaves the value as it was. The first send, with nothing stored, offers the
    // page.
    const Step steps[] = {
        {"first send: a page", true, std::nullopt, false, SentPuzzleKind::WebPage, std::nullopt},
        {"a program chosen and sent", true, SentPuzzleKind::Program, true, SentPuzzleKind::WebPage, 2},
        {"the program again", true, std::nullopt, false, SentPuzzleKind::Program, 2},
        {"a page chosen but cancelled", true, SentPuzzleKind::WebPage, false, SentPuzzleKind::Program, 2},
        {"a build without pages: a program, nothing kept", false, std::nullopt, true, SentPuzzleKind::Program,
         2},
        {"a page chosen and sent", true, SentPuzzleKind::WebPage, true, SentPuzzleKind::Program, 1},
        {"the page again", true, std::nullopt, false, SentPuzzleKind::WebPage, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        // Both files are removed first, so no send meets an existing file and asks the question,
        // which has no reply set.
        for (const fs::path& file : {Proposed, ProposedPage})
            fs::remove(file);
        SentPuzzleKind offered = SentPuzzleKind::Program;
        QString offeredName;
        bool choiceShown = false;
        Run(
            step.OfferPage ? PageRequest() : Request(),
            [&](SendDialog& form) {
                offered = form.Kind();
                offeredName = Of(form).FileNameEdit->text();
                // choiceShown is false both when the group is absent and when it is hidden.
                choiceShown = Of(form).KindGroup && Of(form).KindGroup->isVisible();
                if (step.Choose)
                    ClickChoice(*step.Choose == SentPuzzleKind::WebPage ? Of(form).PageChoice
                                                                        : Of(form).ProgramChoice);
            },
            step.Ok);
        EXPECT_EQ(choiceShown, step.OfferPage);
        EXPECT_EQ(offered, step.Offered);
        // The offered name follows the offered kind.
        EXPECT_EQ(offeredName, FromPath(step.Offered == SentPuzzleKind::WebPage ? ProposedPage : Proposed));
        const auto value = store.Values.find(std::string(SentPuzzleKindValue));
        if (step.Stored) {
            ASSERT_NE(value, store.Values.end());
            EXPECT_EQ(std::get<std::uint32_t>(value->second), *step.Stored);
        } else {
            EXPECT_EQ(value, store.Values.end());
        }
        if (step.Ok) {
            // The kind sent is the one clicked, or the one offered when none was clicked.
            const SentPuzzleKind sent = step.Choose.value_or(step.Offered);
            EXPECT_TRUE(fs::exists(sent == SentPuzzleKind::WebPage ? ProposedPage : Proposed));
            EXPECT_FALSE(fs::exists(sent == SentPuzzleKind::WebPage ? Proposed : ProposedPage));
        }
    }
}

TEST_F(SendJigsawTest, DefaultBoxesAreMosvikBoxes) {
    // plain keeps the default boxes, so the question appears as a real QMessageBox.
    SendJigsaw plain;
    // The fixture's command writes the file first, so plain's send finds it already there.
    Run(Request(), Type("first"));
    const Bytes first = test::ReadBytes(Proposed);
    QString question, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The dialog's watcher arms a second watch for the question box before pressing Create, so it
    // catches the box that Create raises.
    auto answered = test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<SendDialog*>(modal);
        ASSERT_NE(form, nullptr);
        test::WhenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            question = message->text();
            caption = message->windowTitle();
            icon = message->icon();
            // Answering No keeps the old file.
            QTest::mouseClick(message->button(QMessageBox::No), Qt::LeftButton);
        });
        QTest::mouseClick(Of(*form).CreateButton, Qt::LeftButton);
    });
    plain.Run(nullptr, Request());
    // answered is true once the dialog's watcher has run.
    EXPECT_TRUE(*answered);
    EXPECT_EQ(question.toStdString(), Exists(Proposed));
    EXPECT_EQ(caption, "Mosvik");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(test::ReadBytes(Proposed), first);
}

// The Game menu's command sends the game in play with the program's own files, and offers the web
// page exactly when the build makes one.
TEST(SendMenuTest, SendsTheGameInPlayAndOffersThePageAsTheBuildSays) {
    test::EnsureApplication();
    test::TempDir dir;
    const fs::path picture = dir / "harbour.jpg";
    test::WriteJpeg(picture, test::PatternPicture(320, 240));
    test::WriteBytes(dir / "mosvik.e32", Bytes(1000, 0x7F));
    const std::string page = "<p>" + std::string(PagePlaceholder) + "</p>";
    test::WriteBytes(dir / "mosvik-page.html", Bytes(page.begin(), page.end()));
    MainWindow form(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.StartGame(picture.string()));
    // The stub and the page template written into dir are what the sent file is made from, as its
    // first bytes show below.
    form.ProgramFolder = dir.Path();
    std::vector<std::string> shown;
    form.Sender.ShowMessage = [&](QWidget*, const std::string& text, Icon) { shown.push_back(text); };
    std::optional<bool> offered;
    // The dialog's only answer is Create, with whatever it offers.
    auto answered = test::WhenModalOf<SendDialog>([&](SendDialog* dialog) {
        offered = Of(*dialog).KindGroup != nullptr;
        QTest::mouseClick(Of(*dialog).CreateButton, Qt::LeftButton);
    });
    test::Action(&form, "SendAction")->trigger();
    ASSERT_TRUE(*answered);
    // MOSVIK_WEB_PAGE, set by the build, decides whether the kind group exists.
    EXPECT_EQ(offered, MOSVIK_WEB_PAGE != 0);
    const fs::path sent =
        MOSVIK_WEB_PAGE ? dir / "harbour.html" : dir / ("harbour" + std::string(ExecutableSuffix));
    EXPECT_EQ(shown,
              std::vector<std::string>{"File " + sent.string() +
                                       " has been created. You may now send it to your friend via e-mail."});
    const Bytes bytes = test::ReadBytes(sent);
    // The first three bytes show which kind was written: the template's start or the stub's.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), MOSVIK_WEB_PAGE ? "<p>" : "\x7F\x7F\x7F");
    // The kind sent is kept in the program's settings when there was a choice.
    EXPECT_EQ(ReadSentPuzzleKind(*form.SettingsKey, SentPuzzleKind::Program),
              MOSVIK_WEB_PAGE ? SentPuzzleKind::WebPage : SentPuzzleKind::Program);
}

} // namespace
} // namespace mosvik
