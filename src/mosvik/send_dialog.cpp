/*
 * Builds the Send Jigsaw dialog and runs the send command. SendDialog lays out fixed-position
 * controls, with an optional choice between a web page and a program. It keeps the file name's
 * suffix in step with that choice and cuts the message to whatever fits the player file's message
 * field. SendJigsaw::Run proposes a name, shows the dialog, stores the chosen kind in the settings
 * and asks before replacing a file. It then builds the page or the player file and reports the
 * outcome; only a failed write brings the dialog back. ChooseFile, AskYesNo and ShowMessage, when
 * set, take the place of the standard dialogs.
 */
#include "mosvik/send_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTextCursor>
#include <utility>
#include <vector>

#include "game/player_payload.h"
#include "game/web_page.h"
#include "ui/file_filter.h"
#include "ui/message_box.h"

namespace mosvik {

namespace {

std::filesystem::path ToPath(const QString& path) {
    // Converted through UTF-16, so the path keeps every character that the QString holds.
    return std::filesystem::path(path.toStdU16String());
}

// The memo's text as a player file carries it: UTF-8, line breaks as CR LF.
std::string MessageOf(QString text) {
    // Example: "a\nb" becomes "a\r\nb", so each line break counts as two characters when the field
    // is measured.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

// True when the memo's text fits the message field in the form the player file stores it in.
bool FitsMessageField(const QString& text) {
    return MessageFieldBytes(MessageOf(text)) <= MaxMessageBytes;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Returns nullopt when the user cancels or selects nothing.
std::optional<QString> ChooseFileToSend(QWidget* parent, const QString& proposed, SentPuzzleKind kind) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The send command asks itself before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (kind == SentPuzzleKind::WebPage) {
        // The filters are written as "description|patterns" and are translated here, in the
        // SendDialog context that QT_TRANSLATE_NOOP marked them for; ToQtNameFilters turns them
        // into the dialog's form.
        dialog.setNameFilters(ToQtNameFilters(SendDialog::tr(qUtf8Printable(SendDialog::PageFilter))));
        dialog.setDefaultSuffix(QStringLiteral("html"));
    } else {
        dialog.setNameFilters(ToQtNameFilters(SendDialog::tr(qUtf8Printable(SendDialog::ProgramFilter))));
#ifdef _WIN32
        // The .exe default suffix applies only on Windows; elsewhere a program name is taken as
        // typed.
        dialog.setDefaultSuffix(QStringLiteral("exe"));
#endif
    }
    // The proposed path is split up, so that the dialog opens in its folder with its name filled
    // in.
    if (!proposed.isEmpty()) {
        const QFileInfo file(proposed);
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// The room the choice of kind takes above the other controls.
constexpr int KindGroupHeight = 61;
// The 7 pixels are the gap below the group: with the choice shown, every other control moves down
// 68 pixels.
constexpr int KindRoom = KindGroupHeight + 7;

} // namespace

#ifdef _WIN32
// QT_TRANSLATE_NOOP only marks the text; SendDialog::tr translates it when it is used.
const QString SendDialog::ProgramFilter =
    QStringLiteral(QT_TRANSLATE_NOOP("mosvik::SendDialog", "Executable files (*.exe)|*.exe"));
#else
const QString SendDialog::ProgramFilter =
    QStringLiteral(QT_TRANSLATE_NOOP("mosvik::SendDialog", "Executable files|*"));
#endif
const QString SendDialog::PageFilter =
    QStringLiteral(QT_TRANSLATE_NOOP("mosvik::SendDialog", "Web pages (*.html)|*.html;*.htm"));

// Removes the first known suffix found (page suffix, then ".htm", then executable suffix) and
// appends the suffix for kind. An empty name stays empty so that no bare suffix appears. Example:
// "/tmp/.htm" keeps ".htm", because only a '/' comes before it, and then gets the new suffix
// added.
QString NameForKind(const QString& name, SentPuzzleKind kind) {
    if (name.isEmpty()) return name;
    QString base = name;
    const QString suffixes[] = {FromUtf8(PageSuffix), QStringLiteral(".htm"), FromUtf8(ExecutableSuffix)};
    for (const QString& suffix : suffixes) {
        // A name that is nothing but the suffix keeps it: taking it off would leave no name.
        if (!suffix.isEmpty() && base.endsWith(suffix, Qt::CaseInsensitive) && base.size() > suffix.size() &&
            base[base.size() - suffix.size() - 1] != QLatin1Char('/')) {
            base.chop(suffix.size());
            break;
        }
    }
    return base + FromUtf8(kind == SentPuzzleKind::WebPage ? PageSuffix : ExecutableSuffix);
}

SendDialog::SendDialog(QWidget* parent, bool offerPage) : QDialog(parent) {
    setWindowTitle(tr("Send Jigsaw to Friend"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Example: with the choice offered, the dialog is 218 + 68 = 286 pixels high.
    const int room = offerPage ? KindRoom : 0;
    setFixedSize(341, 218 + room);

    if (offerPage) {
        KindGroup = new QGroupBox(tr(" Send as "), this);
        KindGroup->setGeometry(8, 8, 321, KindGroupHeight);
        PageChoice = new QRadioButton(tr("A web page, for any computer or phone"), KindGroup);
        PageChoice->setGeometry(16, 16, 289, 19);
#ifdef _WIN32
        ProgramChoice = new QRadioButton(tr("A program for Windows"), KindGroup);
#else
        ProgramChoice = new QRadioButton(tr("A program for Linux"), KindGroup);
#endif
        ProgramChoice->setGeometry(16, 36, 289, 19);
        PageChoice->setChecked(true);
        // One connection is enough: the two buttons are exclusive, so PageChoice toggles on every
        // change of kind.
        connect(PageChoice, &QRadioButton::toggled, this, &SendDialog::FollowKind);
    }

    FileNameGroup = new QGroupBox(tr(" File name "), this);
    FileNameGroup->setGeometry(8, 8 + room, 321, 81);
    FileNameEdit = new QLineEdit(FileNameGroup);
    FileNameEdit->setGeometry(8, 24, 305, 21);
    BrowseButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), tr("Browse..."), FileNameGroup);
    BrowseButton->setGeometry(200, 48, 115, 25);
    BrowseButton->setAutoDefault(false);
    connect(BrowseButton, &QPushButton::clicked, this, &SendDialog::BrowseForFile);

    MessageGroup = new QGroupBox(tr(" Message "), this);
    MessageGroup->setGeometry(8, 96 + room, 321, 81);
    MessageEdit = new QPlainTextEdit(MessageGroup);
    MessageEdit->setGeometry(16, 16, 289, 49);
    // Tab leaves the memo as it leaves any other field; Return starts a new line.
    MessageEdit->setTabChangesFocus(true);
    // Every edit, including the trimming's own, reaches TrimMessageToFit; its Trimming flag
    // ignores the trimming's edits.
    connect(MessageEdit, &QPlainTextEdit::textChanged, this, &SendDialog::TrimMessageToFit);

    CreateButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("Create exe file"), this);
    CreateButton->setGeometry(32, 184 + room, 161, 25);
    CreateButton->setDefault(true);
    // Create only closes the dialog; Run builds the file after exec returns.
    connect(CreateButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("Cancel"), this);
    CancelButton->setGeometry(224, 184 + room, 75, 25);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const std::pair<QWidget*, const char*> named[] = {
        {KindGroup, "KindGroup"},         {PageChoice, "PageChoice"},     {ProgramChoice, "ProgramChoice"},
        {FileNameGroup, "FileNameGroup"}, {FileNameEdit, "FileNameEdit"}, {BrowseButton, "BrowseButton"},
        {MessageGroup, "MessageGroup"},   {MessageEdit, "MessageEdit"},   {CreateButton, "CreateButton"},
        {CancelButton, "CancelButton"},
    };
    // Without the choice of kind, its three controls are null and get no name.
    for (const auto& [control, name] : named)
        if (control) control->setObjectName(QLatin1String(name));

    if (offerPage) {
        setTabOrder(PageChoice, ProgramChoice);
        setTabOrder(ProgramChoice, FileNameEdit);
        // Sets the suffix and the button text for the default page kind; without the choice, the
        // button keeps "Create exe file".
        FollowKind();
    }
    setTabOrder(FileNameEdit, BrowseButton);
    setTabOrder(BrowseButton, MessageEdit);
    setTabOrder(MessageEdit, CreateButton);
    setTabOrder(CreateButton, CancelButton);
    FileNameEdit->setFocus();
}

void SendDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base showEvent, once the size is final, and centres the dialog on its own
    // screen or else on the primary one.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

SentPuzzleKind SendDialog::Kind() const {
    // Without the choice of kind, the answer is always Program.
    return PageChoice && PageChoice->isChecked() ? SentPuzzleKind::WebPage : SentPuzzleKind::Program;
}

void SendDialog::SetKind(SentPuzzleKind kind) {
    if (!PageChoice) return;
    (kind == SentPuzzleKind::WebPage ? PageChoice : ProgramChoice)->setChecked(true);
}

void SendDialog::FollowKind() {
    const SentPuzzleKind kind = Kind();
    // Only the suffix changes; Browse and Run rely on the name matching the kind.
    FileNameEdit->setText(NameForKind(FileNameEdit->text(), kind));
    CreateButton->setText(kind == SentPuzzleKind::WebPage ? tr("Create web page") : tr("Create exe file"));
}

void SendDialog::BrowseForFile() {
    const SentPuzzleKind kind = Kind();
    // The default chooser is built on each call and captures the current kind, so its filter and
    // suffix match what is selected now.
    const FileChooser& choose =
        ChooseFile ? ChooseFile : FileChooser([kind](QWidget* parent, const QString& proposed) {
            return ChooseFileToSend(parent, proposed, kind);
        });
    // Cancel leaves the name as it was.
    if (const std::optional<QString> chosen = choose(this, FileNameEdit->text()))
        FileNameEdit->setText(*chosen);
}

QString SendDialog::FileName() const {
    return FileNameEdit->text();
}

void SendDialog::SetFileName(const QString& name) {
    FileNameEdit->setText(name);
}

std::string SendDialog::MessageText() const {
    return MessageOf(MessageEdit->toPlainText());
}

void SendDialog::TrimMessageToFit() {
    // The removals below raise textChanged again; this guard ignores those calls.
    if (Trimming) return;
    const QString text = MessageEdit->toPlainText();
    if (FitsMessageField(text)) return;
    // What was typed or pasted ends at the cursor: take back the fewest whole characters before
    // it that make the rest fit. Whether a text fits is not a sum over its characters (one
    // character outside Windows-1252 turns the whole message into UTF-8), so each candidate is
    // measured whole, and the candidates are searched by halves.
    QTextCursor cursor = MessageEdit->textCursor();
    const int end = cursor.position();
    // starts always holds 0 and end; it skips only the low half of a surrogate pair.
    std::vector<int> starts; // where a take-back may start: never inside a surrogate pair
    for (int i = 0; i <= end; ++i)
        if (i == 0 || i == end || !(text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()))
            starts.push_back(i);
    const auto fitsFrom = [&](int start) { return FitsMessageField(text.left(start) + text.mid(end)); };
    // When end is 0, starts is {0} and high is 0; the text still does not fit, so the tail cut
    // below handles it.
    std::size_t low = 0, high = starts.size() - 1;
    // If even removing everything before the cursor is not enough, low stays 0, all of it goes,
    // and the tail cut below does the rest.
    if (fitsFrom(starts[0])) {
        // fitsFrom(starts[low]) holds throughout; starts[high] = end does not.
        while (high - low > 1) {
            // Example: starts {0,1,2,3,4}, fitting from 2 but not from 3. Middle 2 fits, so low =
            // 2; middle 3 does not, so high = 3. The search stops and two characters are removed.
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
    if (!FitsMessageField(MessageEdit->toPlainText())) {
        QString rest = MessageEdit->toPlainText();
        while (!FitsMessageField(rest))
            rest.chop(rest.size() > 1 && rest.back().isLowSurrogate() ? 2 : 1);
        MessageEdit->setPlainText(rest);
        cursor = MessageEdit->textCursor();
        // setPlainText resets the cursor, so it is placed at the end again.
        cursor.movePosition(QTextCursor::End);
    }
    MessageEdit->setTextCursor(cursor);
    // Cleared only after every edit, so the textChanged calls those edits raised were ignored.
    Trimming = false;
}

QString SendJigsaw::ProposedName(const std::string& picture, SentPuzzleKind kind) const {
    const QString besidePicture =
        FromUtf8(kind == SentPuzzleKind::WebPage ? ProposedPageName(picture) : ProposedPlayerName(picture));
    // The place beside the picture is preferred when a file can be written there.
    if (CanWriteFile(ToPath(besidePicture))) return besidePicture;
    // DocumentsFolder takes precedence; otherwise the system documents folder, or the home folder
    // when that is not a folder. Only the file name is kept.
    std::filesystem::path folder = DocumentsFolder;
    if (folder.empty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        folder = ToPath(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    }
    return FromUtf8(PathText(folder / ToPath(besidePicture).filename()));
}

void SendJigsaw::Run(QWidget* parent, const SendRequest& request) const {
    SendDialog form(parent, request.OfferPage);
    if (ChooseFile) form.ChooseFile = ChooseFile;
    // The kind is remembered only when the page is offered and a settings key exists; it defaults
    // to WebPage. Otherwise the form's kind is used, which is Program when there is no choice.
    const SentPuzzleKind first = request.OfferPage && SettingsKey
                                     ? ReadSentPuzzleKind(*SettingsKey, SentPuzzleKind::WebPage)
                                     : form.Kind();
    form.SetFileName(ProposedName(request.ImageFileName, first));
    // The name is set before the kind: switching to Program raises toggled, and FollowKind then
    // rewrites the page name's suffix.
    form.SetKind(first);

    auto tell = [&](const std::string& text, Icon icon) {
        if (ShowMessage)
            ShowMessage(parent, text, icon);
        else
            AskUser(parent, text, icon, Buttons::Ok);
    };
    // Until a file is written, or the user gives up: a file that cannot be written brings the
    // dialog back as it was left, so another name can be tried.
    for (;;) {
        // Each pass shows the dialog as it was left; Cancel ends the command.
        if (form.exec() != QDialog::Accepted) return;
        const SentPuzzleKind kind = form.Kind();
        // The kind is stored as soon as the user accepts, even if writing then fails.
        if (request.OfferPage && SettingsKey) WriteSentPuzzleKind(*SettingsKey, kind);

        const QString targetText = form.FileName();
        const std::filesystem::path targetPath = ToPath(targetText);
        std::error_code ignored;
        // symlink_status counts a link as existing even when its target is gone; an error counts
        // as no file.
        const std::filesystem::file_status existing = std::filesystem::symlink_status(targetPath, ignored);
        // A folder of that name is not a file to replace: writing tells why it cannot be.
        if (std::filesystem::exists(existing) && !std::filesystem::is_directory(targetPath, ignored)) {
            const std::string question = SendDialog::tr("File %1 is exist. Do you want to overwrite it?")
                                             .arg(targetText)
                                             .toStdString();
            const bool yes = AskYesNo
                                 ? AskYesNo(parent, question)
                                 : QMessageBox::question(parent, QStringLiteral("Mosvik"), FromUtf8(question),
                                                         QMessageBox::Yes | QMessageBox::No,
                                                         QMessageBox::Yes) == QMessageBox::Yes;
            // No ends the command instead of returning to the dialog.
            if (!yes) return;
        }

        PlayerTrailer settings;
        settings.Message = form.MessageText();
        // request.Level is narrowed to the 8-bit field of the player file.
        settings.Level = std::int8_t(request.Level);
        settings.Placement = request.Placement;
        settings.ZoomPercent = request.ZoomPercent;
        settings.BackgroundColor = request.BackgroundColor;
        const std::filesystem::path picture = ToPath(FromUtf8(request.ImageFileName));
        std::error_code reason;
        const BuildResult result =
            kind == SentPuzzleKind::WebPage
                ? BuildWebPage(request.PageTemplatePath, picture, settings, targetPath, &reason)
                : BuildPlayerFile(request.StubPath, picture, settings, targetPath, &reason);
        // Only CannotCreate and WriteFailed loop back to the dialog; every other outcome ends the
        // command after its message.
        switch (result) {
        case BuildResult::Built:
            tell(SendDialog::tr("File %1 has been created. You may now send it to your friend via e-mail.")
                     .arg(targetText)
                     .toStdString(),
                 Icon::Information);
            return;
        case BuildResult::StubUnreadable:
            tell(kind == SentPuzzleKind::WebPage
                     ? SendDialog::tr("Cannot create the web page. Make sure that you have %1 file.")
                           .arg(FromUtf8(PageTemplateName))
                           .toStdString()
                     : SendDialog::tr(
                           "Cannot create the executable file. Make sure that you have mosvik.e32 file.")
                           .toStdString(),
                 Icon::Error);
            return;
        case BuildResult::PictureUnreadable:
            tell(SendDialog::tr("Cannot open file %1.").arg(FromUtf8(request.ImageFileName)).toStdString(),
                 Icon::Error);
            return;
        case BuildResult::CannotCreate:
        case BuildResult::WriteFailed:
            tell(SendDialog::tr("Cannot write file %1: %2.")
                     .arg(targetText, QString::fromLocal8Bit(reason.message()))
                     .toStdString(),
                 Icon::Error);
            // break leaves only the switch, so the loop shows the dialog again.
            break;
        }
    }
}

} // namespace mosvik
