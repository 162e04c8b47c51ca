// The "Send Jigsaw to Friend" dialog and the send command: controls, tab order, the message limit,
// Browse, and whole sends answered through the replaceable boxes and file chooser.

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "game/player_payload.h"
#include "mosvik/send_dialog.h"
#include "support/test_files.h"
#include "ui/file_filter.h"
#include "ui/gui_test_support.h"

namespace mosvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

QString FromPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Types text key by key, also characters that have no key of their own.
void TypeText(QWidget* widget, const QString& text) {
    // Types one key event per character so the memo handles each as typed input. A character above
    // the basic plane is a high surrogate followed by a low one, and both go in a single event so
    // the memo never gets half a pair. For example, "a" followed by such a character has size 3:
    // index 0 sends one unit, index 1 sends two, and i += length - 1 moves past the low surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        // Key_unknown with the character as text lets characters that no key produces still arrive
        // as ordinary key input.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

// Each test gets a fresh dialog and waits until it is the active window, so focus checks and key
// clicks reach it.
class FormExeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        Form = std::make_unique<SendDialog>();
        Form->show();
        Form->activateWindow();
        // ASSERT in SetUp ends the test if the window never becomes active, since every later
        // focus and typing check depends on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    std::unique_ptr<SendDialog> Form;
};

TEST_F(FormExeTest, HasItsControlsWhereTheyBelong) {
    EXPECT_EQ(Form->windowTitle(), "Send Jigsaw to Friend");
    EXPECT_EQ(Form->size(), QSize(341, 218));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    // One row per control: the control, the widget it must sit in, its geometry relative to that
    // parent, and the text it shows.
    struct Case {
        QWidget* Control;
        QWidget* Parent;
        QRect Place;
        QString Text;
    };
    const Case cases[] = {
        {Form->FileNameGroup, Form.get(), {8, 8, 321, 81}, " File name "},
        {Form->EditFileName, Form->FileNameGroup, {8, 24, 305, 21}, ""},
        {Form->BrowseButton, Form->FileNameGroup, {200, 48, 115, 25}, "Browse..."},
        {Form->MessageGroup, Form.get(), {8, 96, 321, 81}, " Message "},
        {Form->MemoMessage, Form->MessageGroup, {16, 16, 289, 49}, ""},
        {Form->CreateButton, Form.get(), {32, 184, 161, 25}, "Create exe file"},
        {Form->CancelButton, Form.get(), {224, 184, 75, 25}, "Cancel"},
    };
    for (const Case& c : cases) {
        // The class name and text in the trace show which row failed.
        SCOPED_TRACE(c.Control->metaObject()->className() + (": " + c.Text.toStdString()));
        EXPECT_EQ(c.Control->parentWidget(), c.Parent);
        EXPECT_EQ(c.Control->geometry(), c.Place);
        EXPECT_TRUE(c.Control->isVisible());
        // The text is read from whichever of the four kinds the control is: a group box's title, a
        // button's label, or an edit's content.
        QString text;
        if (auto* box = qobject_cast<QGroupBox*>(c.Control)) text = box->title();
        if (auto* button = qobject_cast<QPushButton*>(c.Control)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(c.Control)) text = edit->text();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(c.Control)) text = memo->toPlainText();
        EXPECT_EQ(text, c.Text);
    }
    // With Create as the default button, Return in the single-line name field accepts the dialog,
    // as ButtonsCloseTheDialog checks.
    EXPECT_TRUE(Form->CreateButton->isDefault());
    EXPECT_FALSE(Form->BrowseButton->isDefault());
    EXPECT_FALSE(Form->CancelButton->isDefault());
#ifndef _WIN32
    EXPECT_EQ(ToQtNameFilters(SendDialog::ProgramFilter), QStringList{"Executable files (*)"});
#endif
}

TEST_F(FormExeTest, TabWalksTheControlsInOrder) {
    // Focus starts in the file name edit. Five Tab presses visit the other four controls and then
    // wrap back to it.
    EXPECT_EQ(QApplication::focusWidget(), Form->EditFileName);
    const QWidget* expected[] = {Form->BrowseButton, Form->MemoMessage, Form->CreateButton,
                                 Form->CancelButton, Form->EditFileName};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // Return in the memo starts a new line instead of closing the dialog.
    Form->MemoMessage->setFocus();
    QTest::keyClicks(Form->MemoMessage, "a");
    QTest::keyClick(Form->MemoMessage, Qt::Key_Return);
    QTest::keyClicks(Form->MemoMessage, "b");
    EXPECT_TRUE(Form->isVisible());
    // The break typed as Return comes back from MessageText as CR LF, which is why the limit cases
    // count a line break as two.
    EXPECT_EQ(Form->MessageText(), "a\r\nb");
}

TEST_F(FormExeTest, ButtonsCloseTheDialog) {
    struct Case {
        const char* Name;
        std::function<void(SendDialog&)> Act;
        QDialog::DialogCode Result;
    };
    const Case cases[] = {
        {"Create exe file", [](SendDialog& f) { QTest::mouseClick(f.CreateButton, Qt::LeftButton); },
         QDialog::Accepted},
        {"Return in the file name", [](SendDialog& f) { QTest::keyClick(f.EditFileName, Qt::Key_Return); },
         QDialog::Accepted},
        {"Cancel", [](SendDialog& f) { QTest::mouseClick(f.CancelButton, Qt::LeftButton); },
         QDialog::Rejected},
        {"Esc", [](SendDialog& f) { QTest::keyClick(f.EditFileName, Qt::Key_Escape); }, QDialog::Rejected},
    };
    // Each case runs its own dialog under exec, and exec's return code shows whether the action
    // accepted or rejected it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SendDialog form;
        // The handler must be registered before exec, because exec blocks until the dialog closes.
        test::WhenModal([&](QWidget* modal) { c.Act(*qobject_cast<SendDialog*>(modal)); });
        EXPECT_EQ(form.exec(), c.Result);
    }
}

TEST_F(FormExeTest, MemoRefusesMoreThanTheMessageHolds) {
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
    // The cases put the limit at 254. One more plain character than full is refused.
    const QString full(254, 'x');
    // Worked examples: 253 'x' plus a line break is 255, so it is refused. Once a character
    // outside the one-byte set is present, every character counts in UTF-8: 253 + 2 = 255 is
    // refused, while 252 + 2 = 254 fits. After 200 accented characters, which make 400 bytes in
    // UTF-8, only the new character is dropped. A paste is cut to fit: 4 + 250 = 254. In the last
    // case, 250 'x' plus the 4-byte pair make 254, so the trailing "z" is dropped.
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
        Form->MemoMessage->setPlainText(c.Before + c.After);
        QTextCursor cursor = Form->MemoMessage->textCursor();
        // The cursor is placed between Before and After, so input lands in the middle, as in
        // "ab|cd".
        cursor.setPosition(int(c.Before.size()));
        Form->MemoMessage->setTextCursor(cursor);
        Form->MemoMessage->setFocus();
        if (!c.Typed.isEmpty()) {
            // A line break is sent as the Return key rather than as text, so it goes through the
            // memo's key handling.
            if (c.Typed == "\n")
                QTest::keyClick(Form->MemoMessage, Qt::Key_Return);
            else
                TypeText(Form->MemoMessage, c.Typed);
        }
        // insertPlainText adds the whole text in one step, which checks that a paste is trimmed as
        // a unit and not a key at a time.
        if (!c.Pasted.isEmpty()) Form->MemoMessage->insertPlainText(c.Pasted);
        EXPECT_EQ(Form->MemoMessage->toPlainText(), c.Expected);
        // What the memo holds is stored whole.
        EXPECT_LE(MessageFieldBytes(Form->MessageText()), MaxMessageBytes);
        EXPECT_EQ(DecodeMessage(EncodeMessage(Form->MessageText())), Form->MessageText());
    }
}

TEST_F(FormExeTest, BrowseOffersTheNameAndTakesTheChoice) {
    QStringList proposed;
    std::optional<QString> answer = "/home/ann/for-bob";
    // ChooseFile stands in for the file chooser. It gets the dialog and the current name, and
    // returns the chosen name or nothing.
    Form->ChooseFile = [&](QWidget* parent, const QString& name) {
        EXPECT_EQ(parent, Form.get());
        proposed << name;
        return answer;
    };
    Form->EditFileName->setText("/pictures/tiger");
    QTest::mouseClick(Form->BrowseButton, Qt::LeftButton);
    EXPECT_EQ(Form->EditFileName->text(), "/home/ann/for-bob");
    // An empty answer, as from a cancelled chooser, leaves the name field as it was.
    answer.reset();
    QTest::mouseClick(Form->BrowseButton, Qt::LeftButton);
    EXPECT_EQ(Form->EditFileName->text(), "/home/ann/for-bob");
    // The second call is offered the name the first call put in the field.
    EXPECT_EQ(proposed, (QStringList{"/pictures/tiger", "/home/ann/for-bob"}));
    // Browse leaves the dialog open whatever the answer.
    EXPECT_TRUE(Form->isVisible());
}

// Whole sends, with the dialog answered as a user would and the boxes recorded.
class SendJigsawTest : public ::testing::Test {
  protected:
    // A 2500-byte stub and a small JPEG are written for every test. Messages are recorded rather
    // than shown, and questions are answered from Replies in order.
    void SetUp() override {
        test::EnsureApplication();
        test::WriteBytes(Stub, StubBytes);
        test::WriteJpeg(Dir / "tiger.jpg", test::PatternPicture(50, 40));
        Send.ShowMessage = [this](QWidget*, const std::string& text, Icon icon) {
            Shown.push_back({text, icon});
        };
        Send.AskYesNo = [this](QWidget*, const std::string& text) {
            Questions.push_back(text);
            // A question with no reply queued fails the test and is answered No.
            EXPECT_FALSE(Replies.empty()) << "unexpected question: " << text;
            if (Replies.empty()) return false;
            const bool yes = Replies.front();
            Replies.erase(Replies.begin());
            return yes;
        };
    }
    // In order: the picture, the values 4, 2, 80 and 0 that the trailer test reads back as level,
    // placement, zoom and background, then the stub.
    SendRequest Request() const { return {(Dir / "tiger.jpg").string(), 4, 2, 80, 0, Stub}; }
    // Runs the command; fill acts on the dialog, and the dialog then closes with OK unless ok is false.
    void Run(const SendRequest& request, const std::function<void(SendDialog&)>& fill, bool ok = true) {
        Shown.clear();
        Questions.clear();
        // The handler is registered before Send.Run because the dialog is modal. Checking answered
        // afterwards proves the dialog actually appeared.
        auto answered = test::WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<SendDialog*>(modal);
            ASSERT_NE(form, nullptr);
            if (fill) fill(*form);
            QTest::mouseClick(ok ? form->CreateButton : form->CancelButton, Qt::LeftButton);
        });
        Send.Run(nullptr, request);
        EXPECT_TRUE(*answered);
    }
    static std::function<void(SendDialog&)> Type(const QString& message) {
        return [message](SendDialog& form) { QTest::keyClicks(form.MemoMessage, message); };
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path()))
            names.push_back(entry.path().filename().string());
        // Sorting makes listings comparable, whatever order the directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }
    PlayerTrailer TrailerOf(const fs::path& file) const {
        const Bytes bytes = test::ReadBytes(file);
        // The last 280 bytes of a player file hold its trailer.
        return PlayerTrailer::Decode(
            std::span<const std::uint8_t, 280>(bytes.data() + bytes.size() - 280, 280));
    }
    std::string Created(const fs::path& file) const {
        return "File " + file.string() + " has been created. You may now send it to your friend via e-mail.";
    }
    std::string Exists(const fs::path& file) const {
        return "File " + file.string() + " is exist. Do you want to overwrite it?";
    }

    test::TempDir Dir;
    const Bytes StubBytes = Bytes(2500, 0x7F);
    const fs::path Stub = Dir / "mosvik.e32";
    // The name proposed by default is the picture's stem plus ExecutableSuffix.
    const fs::path Proposed = Dir / ("tiger" + std::string(ExecutableSuffix));
    SendJigsaw Send;
    std::vector<std::pair<std::string, Icon>> Shown;
    std::vector<std::string> Questions;
    std::vector<bool> Replies;
};

TEST_F(SendJigsawTest, WritesThePlayerFileUnderTheProposedName) {
    QString offered;
    Run(Request(), [&](SendDialog& form) {
        offered = form.EditFileName->text();
        EXPECT_TRUE(form.MemoMessage->toPlainText().isEmpty());
        QTest::keyClicks(form.MemoMessage, "Have fun");
        QTest::keyClick(form.MemoMessage, Qt::Key_Return);
        QTest::keyClicks(form.MemoMessage, "Ann");
    });
    EXPECT_EQ(offered, FromPath(Proposed));
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Shown, (decltype(Shown){{Created(Proposed), Icon::Information}}));
    const Bytes picture = test::ReadBytes(Dir / "tiger.jpg");
    const Bytes file = test::ReadBytes(Proposed);
    // The file is laid out as stub, then picture, then the 280-byte trailer: 2500 + picture size +
    // 280.
    ASSERT_EQ(file.size(), StubBytes.size() + picture.size() + 280);
    // The picture bytes are copied unchanged right after the stub.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + std::ptrdiff_t(StubBytes.size())));
    const PlayerTrailer trailer = TrailerOf(Proposed);
    EXPECT_EQ(trailer.Message, "Have fun\r\nAnn");
    EXPECT_EQ(trailer.Level, 4);
    EXPECT_EQ(trailer.Placement, 2);
    EXPECT_EQ(trailer.ZoomPercent, 80);
    EXPECT_EQ(trailer.BackgroundColor, 0u);
    // The picture is a JPEG, so the bitmap flag is 0.
    EXPECT_EQ(trailer.PictureIsBitmap, 0);
    EXPECT_EQ(trailer.PictureSize, std::int32_t(picture.size()));
}

TEST_F(SendJigsawTest, AnAccentedMessageIsStoredOneByteACharacter) {
    const QString message = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                              "e, Zo\xC3\xAB \xE2\x82\xAC");
    Run(Request(), [&](SendDialog& form) { TypeText(form.MemoMessage, message); });
    const Bytes file = test::ReadBytes(Proposed);
    ASSERT_GE(file.size(), 280u);
    // The message field starts at the trailer's first byte. The 14 bytes taken hold the encoded
    // message and the zero that ends it.
    const std::string field(file.end() - 280, file.end() - 280 + 14);
    EXPECT_EQ(field, std::string("Gr\xFC\xDF"
                                 "e, Zo\xEB \x80\0",
                                 14));
    // Decoding gives the message back in UTF-8 form.
    EXPECT_EQ(TrailerOf(Proposed).Message, message.toStdString());
}

TEST_F(SendJigsawTest, BrowseChoosesAnotherName) {
    const fs::path chosen = Dir / "for-bob";
    Send.ChooseFile = [&](QWidget*, const QString& name) -> std::optional<QString> {
        // The chooser is offered the proposed name, and its answer replaces that name.
        EXPECT_EQ(name, FromPath(Proposed));
        return FromPath(chosen);
    };
    Run(Request(), [](SendDialog& form) { QTest::mouseClick(form.BrowseButton, Qt::LeftButton); });
    EXPECT_EQ(Shown, (decltype(Shown){{Created(chosen), Icon::Information}}));
    EXPECT_TRUE(fs::exists(chosen));
    // Only the chosen name is written.
    EXPECT_FALSE(fs::exists(Proposed));
}

TEST_F(SendJigsawTest, AsksBeforeReplacingAFile) {
    Run(Request(), Type("first"));
    const Bytes first = test::ReadBytes(Proposed);

    // No to the overwrite question leaves the first file untouched and shows nothing.
    Replies = {false};
    Run(Request(), Type("second"));
    EXPECT_EQ(Questions, std::vector<std::string>{Exists(Proposed)});
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(test::ReadBytes(Proposed), first);

    // Yes replaces the file, and the new level and message show that the contents are new.
    Replies = {true};
    SendRequest other = Request();
    other.Level = 1;
    Run(other, Type("third"));
    EXPECT_EQ(Questions, std::vector<std::string>{Exists(Proposed)});
    EXPECT_EQ(Shown, (decltype(Shown){{Created(Proposed), Icon::Information}}));
    // The size is unchanged because the stub and picture are the same and the trailer has a fixed
    // size.
    EXPECT_EQ(test::ReadBytes(Proposed).size(), first.size());
    EXPECT_EQ(TrailerOf(Proposed).Message, "third");
    EXPECT_EQ(TrailerOf(Proposed).Level, 1);
    // Replacing leaves no extra or temporary file behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"mosvik.e32", "tiger", "tiger.jpg"}));
}

TEST_F(SendJigsawTest, FailuresTellWhyAndWriteNothing) {
    const std::string noStub = "Cannot create the executable file. Make sure that you have mosvik.e32 file.";
    struct Case {
        const char* Name;
        std::function<void(SendRequest&)> Change;
        // Target is empty when the proposed name should be kept.
        QString Target; // empty: the proposed name
        std::vector<bool> Replies;
        std::vector<std::pair<std::string, Icon>> Expected;
        bool Ok = true;
    };
    const fs::path plain = Dir / "plain";
    const Case cases[] = {
        {"cancelled", {}, "", {}, {}, false},
        {"missing stub",
         [&](SendRequest& r) { r.StubPath = Dir / "none.e32"; },
         "",
         {},
         {{noStub, Icon::Error}}},
        {"picture gone since it was loaded",
         [&](SendRequest& r) { r.ImageFileName = (Dir / "gone.jpg").string(); },
         "",
         {},
         {{"Cannot open file " + (Dir / "gone.jpg").string() + ".", Icon::Error}}},
        {"a folder that cannot hold files, after Yes",
         {},
         FromPath(plain / "friend"),
         {true},
         {{noStub, Icon::Error}}},
        {"a folder that cannot hold files, after No", {}, FromPath(plain / "friend"), {false}, {}},
        {"a folder of that name, after Yes",
         {},
         FromPath(Dir / "taken"),
         {true},
         {{"Cannot write file " + (Dir / "taken").string() + ".", Icon::Error}}},
    };
    // plain is a one-byte file, so plain/friend names a path inside a file rather than a folder.
    test::WriteBytes(plain, {1});
    // taken is a folder, so writing a file under that name must fail after Yes.
    fs::create_directory(Dir / "taken");
    // Every case must leave exactly this listing: nothing written, nothing removed.
    const std::vector<std::string> before = Listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SendRequest request = Request();
        if (c.Change) c.Change(request);
        Replies = c.Replies;
        Run(
            request,
            [&](SendDialog& form) {
                if (!c.Target.isEmpty()) form.EditFileName->setText(c.Target);
                QTest::keyClicks(form.MemoMessage, "hi");
            },
            c.Ok);
        EXPECT_EQ(Shown, c.Expected);
        // An unused reply means the command never asked the question the case expects.
        EXPECT_TRUE(Replies.empty()) << "a question was not asked";
        EXPECT_EQ(Listing(), before);
        // A failed replace must not remove the folder that blocked it.
        EXPECT_TRUE(fs::is_directory(Dir / "taken"));
    }
}

TEST_F(SendJigsawTest, DefaultBoxesAreMosvikBoxes) {
    // plain keeps the default boxes. The fixture's Send first creates the file, so plain's run
    // meets the overwrite question.
    SendJigsaw plain;
    Run(Request(), Type("first"));
    const Bytes first = test::ReadBytes(Proposed);
    QString question, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    auto answered = test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<SendDialog*>(modal);
        ASSERT_NE(form, nullptr);
        // This handler is registered inside the dialog's handler, so it catches the box that opens
        // after Create is clicked.
        test::WhenModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            question = message->text();
            caption = message->windowTitle();
            icon = message->icon();
            // No keeps the existing file, which the last check confirms byte for byte.
            QTest::mouseClick(message->button(QMessageBox::No), Qt::LeftButton);
        });
        QTest::mouseClick(form->CreateButton, Qt::LeftButton);
    });
    plain.Run(nullptr, Request());
    EXPECT_TRUE(*answered);
    EXPECT_EQ(question.toStdString(), Exists(Proposed));
    EXPECT_EQ(caption, "Mosvik");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(test::ReadBytes(Proposed), first);
}

} // namespace
} // namespace mosvik
