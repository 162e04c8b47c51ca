#include "mosvik/send_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <vector>

#include "game/message_text.h"
#include "game/player_payload.h"
#include "ui/file_filter.h"
#include "ui/message_box.h"

namespace mosvik {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// The memo's text as a player file carries it: UTF-8, line breaks as CR LF.
std::string MessageOf(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

// True when the memo's text fits the message field in the form the player file stores it in.
bool FitsMessageField(const QString& text) {
    return MessageFieldBytes(MessageOf(text)) <= MaxMessageBytes;
}

std::optional<QString> ChooseProgramFile(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The send command asks itself before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(ToQtNameFilters(SendDialog::ProgramFilter));
#ifdef _WIN32
    dialog.setDefaultSuffix(QStringLiteral("exe"));
#endif
    if (!proposed.isEmpty()) {
        const QFileInfo file(proposed);
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

#ifdef _WIN32
const QString SendDialog::ProgramFilter = QStringLiteral("Executable files (*.exe)|*.exe");
#else
const QString SendDialog::ProgramFilter = QStringLiteral("Executable files|*");
#endif

SendDialog::SendDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Send Jigsaw to Friend"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(341, 218);

    FileNameGroup = new QGroupBox(QStringLiteral(" File name "), this);
    FileNameGroup->setGeometry(8, 8, 321, 81);
    EditFileName = new QLineEdit(FileNameGroup);
    EditFileName->setGeometry(8, 24, 305, 21);
    BrowseButton = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Browse..."),
                                   FileNameGroup);
    BrowseButton->setGeometry(200, 48, 115, 25);
    BrowseButton->setAutoDefault(false);
    connect(BrowseButton, &QPushButton::clicked, this, &SendDialog::BrowseButtonClick);

    MessageGroup = new QGroupBox(QStringLiteral(" Message "), this);
    MessageGroup->setGeometry(8, 96, 321, 81);
    MemoMessage = new QPlainTextEdit(MessageGroup);
    MemoMessage->setGeometry(16, 16, 289, 49);
    // Tab leaves the memo as it leaves any other field; Return starts a new line.
    MemoMessage->setTabChangesFocus(true);
    connect(MemoMessage, &QPlainTextEdit::textChanged, this, &SendDialog::MemoMessageChange);

    CreateButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                   QStringLiteral("Create exe file"), this);
    CreateButton->setGeometry(32, 184, 161, 25);
    CreateButton->setDefault(true);
    connect(CreateButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(224, 184, 75, 25);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(EditFileName, BrowseButton);
    setTabOrder(BrowseButton, MemoMessage);
    setTabOrder(MemoMessage, CreateButton);
    setTabOrder(CreateButton, CancelButton);
    EditFileName->setFocus();
}

void SendDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SendDialog::BrowseButtonClick() {
    const FileChooser& choose = ChooseFile ? ChooseFile : FileChooser(ChooseProgramFile);
    if (const std::optional<QString> chosen = choose(this, EditFileName->text()))
        EditFileName->setText(*chosen);
}

std::string SendDialog::MessageText() const {
    return MessageOf(MemoMessage->toPlainText());
}

void SendDialog::MemoMessageChange() {
    if (Trimming) return;
    const QString text = MemoMessage->toPlainText();
    if (FitsMessageField(text)) return;
    // What was typed or pasted ends at the cursor: take back the fewest whole characters before
    // it that make the rest fit. Whether a text fits is not a sum over its characters (one
    // character outside Windows-1252 turns the whole message into UTF-8), so each candidate is
    // measured whole, and the candidates are searched by halves.
    QTextCursor cursor = MemoMessage->textCursor();
    const int end = cursor.position();
    std::vector<int> starts; // where a take-back may start: never inside a surrogate pair
    for (int i = 0; i <= end; ++i)
        if (i == 0 || i == end || !(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()))
            starts.push_back(i);
    const auto fitsFrom = [&](int start) { return FitsMessageField(text.left(start) + text.mid(end)); };
    std::size_t low = 0, high = starts.size() - 1;
    if (fitsFrom(starts[0])) {
        // fitsFrom(starts[low]) holds throughout; starts[high] = end does not.
        while (high - low > 1) {
            const std::size_t middle = (low + high) / 2;
            (fitsFrom(starts[middle]) ? low : high) = middle;
        }
    }
    const int start = starts[low];
    Trimming = true;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Text put in from elsewhere, not at the cursor, is cut at its end.
    if (!FitsMessageField(MemoMessage->toPlainText())) {
        QString rest = MemoMessage->toPlainText();
        while (!FitsMessageField(rest))
            rest.chop(rest.size() > 1 && rest.back().isLowSurrogate() ? 2 : 1);
        MemoMessage->setPlainText(rest);
        cursor = MemoMessage->textCursor();
        cursor.movePosition(QTextCursor::End);
    }
    MemoMessage->setTextCursor(cursor);
    Trimming = false;
}

void SendJigsaw::Run(QWidget* parent, const SendRequest& request) const {
    SendDialog form(parent);
    if (ChooseFile) form.ChooseFile = ChooseFile;
    form.EditFileName->setText(FromUtf8(ProposedPlayerName(request.ImageFileName)));
    if (form.exec() != QDialog::Accepted) return;

    auto tell = [&](const std::string& text, Icon icon) {
        if (ShowMessage)
            ShowMessage(parent, text, icon);
        else
            AskUser(parent, text, icon, Buttons::Ok);
    };
    const QString targetText = form.EditFileName->text();
    const std::string target = targetText.toStdString();
    if (!CanCreateNewFile(ToPath(targetText))) {
        const std::string question = "File " + target + " is exist. Do you want to overwrite it?";
        const bool yes = AskYesNo
                             ? AskYesNo(parent, question)
                             : QMessageBox::question(parent, QStringLiteral("Mosvik"), FromUtf8(question),
                                                     QMessageBox::Yes | QMessageBox::No,
                                                     QMessageBox::Yes) == QMessageBox::Yes;
        if (!yes) return;
    }

    PlayerTrailer settings;
    settings.Message = form.MessageText();
    settings.Level = std::int8_t(request.Level);
    settings.Placement = request.Placement;
    settings.ZoomPercent = request.ZoomPercent;
    settings.BackgroundColor = request.BackgroundColor;
    switch (BuildPlayerFile(request.StubPath, ToPath(FromUtf8(request.ImageFileName)), settings,
                            ToPath(targetText))) {
    case BuildResult::Built:
        tell("File " + target + " has been created. You may now send it to your friend via e-mail.",
             Icon::Information);
        break;
    case BuildResult::StubUnreadable:
    case BuildResult::CannotCreate:
        tell("Cannot create the executable file. Make sure that you have mosvik.e32 file.", Icon::Error);
        break;
    case BuildResult::PictureUnreadable:
        tell(FormatMessage("Cannot open file %s.", request.ImageFileName), Icon::Error);
        break;
    case BuildResult::WriteFailed:
        tell(FormatMessage("Cannot write file %s.", target), Icon::Error);
        break;
    }
}

} // namespace mosvik
