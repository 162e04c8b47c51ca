/*
 * Builds the About dialog from labels placed at fixed pixel positions inside group boxes or a
 * raised panel. The constructor picks BuildMain or BuildPlayer by edition; each creates the shared
 * header, its own texts and links, the OK button and a fixed size, and fills the public pointers.
 * WidenToFit then runs last: it measures every unwrapped label against the dialog's right edge
 * and, where one would overflow, widens the dialog and every direct child except the OK button,
 * then re-centres that button.
 */
#include "ui/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/link_label.h"
#include "ui/web_addresses.h"

namespace mosvik {

namespace {

// Creates an unwrapped label at (x, y) in the parent's coordinates, sized to its text; the parent
// owns it, and WidenToFit later measures it.
QLabel* Text(const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The fixed width keeps the label from growing sideways, so long text wraps and only its height
// changes; WidenToFit skips wrapped labels for this reason.
QLabel* WrappedText(const QString& text, QWidget* parent, int x, int y, int width) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* BoldText(const QString& text, QWidget* parent, int x, int y) {
    QLabel* label = Text(text, parent, x, y);
    QFont bold = label->font();
    bold.setBold(true);
    // Bold text is wider than the plain text Text sized the label for, so the label is sized again
    // after the font changes.
    label->setFont(bold);
    label->adjustSize();
    return label;
}

LinkLabel* Link(const QString& name, const char* address, const UrlOpener& opener, QWidget* parent, int x,
                int y) {
    const QString url = QString::fromUtf8(address);
    // The label shows the name followed by the address in parentheses and opens a QUrl made from
    // the same UTF-8 address through the opener.
    auto* label = new LinkLabel(QStringLiteral("%1 (%2)").arg(name, url), QUrl(url), opener, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The icon, the bold title, the version and the maker's link, in an untitled group box.
QGroupBox* Header(QWidget* parent, int width, const QString& title, const QString& version,
                  const UrlOpener& opener, QLabel*& titleLabel, LinkLabel*& makerLink) {
    auto* box = new QGroupBox(parent);
    // The header fills y 0 to 88; the main program's credits box starts at y 90 and the player's
    // panel at y 96, just below it.
    box->setGeometry(8, 0, width, 89);
    auto* icon = new QLabel(box);
    icon->setGeometry(16, 16, 33, 33);
    // The parent here is the dialog, so its parentWidget is the owner window; the owner's icon is
    // used when there is one, otherwise the application's.
    const QIcon programIcon =
        parent->parentWidget() ? parent->parentWidget()->windowIcon() : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));
    // The reference parameters hand the title and maker link back, so the caller's Title and
    // MakerLink point at these labels.
    titleLabel = BoldText(title, box, 64, 16);
    Text(version, box, 64, 32);
    makerLink = Link(QStringLiteral("Corvane"), MakerHomePageUrl, opener, box, 64, 64);
    return box;
}

} // namespace

AboutBox::AboutBox(QWidget* owner, Edition edition, UrlOpener opener)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(tr("About"));
    // Closing only hides the dialog; whoever created it keeps ownership and deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The 8-point font is set before building, so every child inherits it and each adjustSize
    // measures text in it.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    if (edition == Edition::Main)
        BuildMain(opener);
    else
        BuildPlayer(opener);
    // This must follow the build: it needs every label in place and the fixed size that BuildMain
    // or BuildPlayer set.
    WidenToFit();
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    OkButton->setDefault(true);
    // Centres the dialog on the owner's screen, or on the primary screen when there is no owner;
    // with no screen at all it stays where it is.
    if (QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutBox::WidenToFit() {
    // The box is laid out for a narrow 8-point font; where this desktop's font or a long address
    // needs more room, the box and its frames grow to the right and the OK button stays centred.
    int needed = width();
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->wordWrap()) continue;
        // This is the right end of the label's text in dialog coordinates, plus a 16-pixel margin.
        // For example, a header label at x 64 in a box at x 8 with a text width of 220 ends at
        // 292, so the dialog needs 308; against a width of 283 that gives an extra 25.
        const QPoint right = label->mapTo(this, QPoint(label->sizeHint().width(), 0));
        needed = std::max(needed, right.x() + 16);
    }
    const int extra = needed - width();
    if (extra <= 0) return;
    // Only direct children grow: the header box and the credits box or panel. Their heights stay
    // the same.
    for (QWidget* frame : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (frame != OkButton) frame->resize(frame->width() + extra, frame->height());
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->wordWrap()) label->adjustSize();
    // Half the extra keeps the button centred: an extra of 25 moves it 12 pixels right.
    OkButton->move(OkButton->x() + extra / 2, OkButton->y());
    setFixedSize(needed, height());
}

void AboutBox::BuildMain(const UrlOpener& opener) {
    Header(this, 265, QStringLiteral("Mosvik"), tr("Version 5.01"), opener, Title, MakerLink);
    auto* credits = new QGroupBox(this);
    credits->setGeometry(8, 90, 265, 143);
    WrappedText(tr("This software is based in part on the work of the Independent JPEG Group."), credits, 8,
                12, 229);
    Text(tr("Sample pictures:"), credits, 8, 40);
    PictureCredit1 = Link(QStringLiteral("Charles Barbin"), PictureCreditsUrl, opener, credits, 16, 56);
    PictureCredit2 = Link(QStringLiteral("Wyng Stancikaite"), PictureCreditsUrl, opener, credits, 16, 72);
    PictureCredit3 = Link(QStringLiteral("Jens Ansorg"), PictureCreditsUrl, opener, credits, 16, 88);
    Text(tr("Music:"), credits, 8, 104);
    MusicCredit = Link(tr("The Mosvik developers"), MusicCreditsUrl, opener, credits, 16, 120);
    OkButton = new QPushButton(tr("OK"), this);
    // (283 - 75) / 2 = 104 centres the 75-pixel button in the 283-pixel-wide dialog.
    OkButton->setGeometry((283 - 75) / 2, 241, 75, 25);
    setFixedSize(283, 274);
}

void AboutBox::BuildPlayer(const UrlOpener& opener) {
    Header(this, 273, tr("Mosvik Lite Edition"), tr("Version 5.0"), opener, Title, MakerLink);
    auto* panel = new QFrame(this);
    panel->setGeometry(8, 96, 273, 229);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    WrappedText(tr("This jigsaw puzzle was created by the full version of Mosvik 5.0."), panel, 8, 8, 246);
    FullVersionLink = Link(tr("Get the full version of Mosvik"), ProductPageUrl, opener, panel, 8, 40);
    Text(tr("The full version of Mosvik 5.0 allows you to:"), panel, 8, 96);
    // QT_TR_NOOP only marks the strings for translation; tr(line) in the loop below translates
    // each one when it is shown.
    const char* const offers[] = {
        QT_TR_NOOP("* Play jigsaw puzzle using your own pictures."),
        QT_TR_NOOP("* Send jigsaw puzzle to your friends."),
        QT_TR_NOOP("* Play MIDI music while you're solving the puzzle."),
        QT_TR_NOOP("* Customize the size of puzzle pieces."),
        QT_TR_NOOP("* Print jigsaw puzzles on paper."),
        QT_TR_NOOP("* Record best times ever played."),
        QT_TR_NOOP("* and many more...."),
    };
    // The offer lines sit 16 pixels apart from y 112, below the heading at 96; the seventh line
    // lands at y 208, inside the panel's height of 229.
    int y = 112;
    for (const char* line : offers) {
        Text(tr(line), panel, 16, y);
        y += 16;
    }
    OkButton = new QPushButton(tr("OK"), this);
    OkButton->setGeometry(112, 330, 75, 25);
    setFixedSize(288, 361);
}

} // namespace mosvik
