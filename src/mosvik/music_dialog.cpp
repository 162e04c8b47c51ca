/*
 * A playlist dialog: a list widget shows the playlist that Music holds, the side buttons edit that
 * playlist, and a timer polls Music so that the next track follows the end of one. Each edit goes
 * to Music.List first, and then ShowList rebuilds the widget from it. ShowSelection copies the
 * selected index, with the widget's signals blocked so that the rebuild does not change the
 * selection back. Music plays through the synthesiser the dialog keeps. Only OK passes the list on
 * as the music to play, and GameStarted starts it.
 */
#include "mosvik/music_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "ui/file_filter.h"
#include "ui/message_box.h"

namespace mosvik {

namespace {

// Often enough that the next track follows the end of one without a gap anyone notices.
constexpr int TrackEndPollMilliseconds = 100;

// Several existing files can be picked; a cancelled chooser gives an empty list, which
// BrowseForFiles treats as nothing to add.
QStringList ChooseMidiFiles(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent, MusicDialog::tr("Open"), startFolder);
    dialog.setNameFilters(ToQtNameFilters(MusicDialog::tr("MIDI files (*.mid)|*.mid")));
    dialog.setDefaultSuffix(QStringLiteral("mid"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// Only Yes counts; No or closing the box gives false.
bool AskQuestion(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mosvik"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    return box.exec() == QMessageBox::Yes;
}

// Passing the byte count converts the whole string, not only the part before a first zero byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// ChooseFiles and AskYesNo start as the real file chooser and question box and can be swapped.
// Music is built on the synthesiser the dialog keeps in Synth.
MusicDialog::MusicDialog(std::filesystem::path musicFolder, std::unique_ptr<Synthesiser> synthesiser,
                         MessageFunction showMessage, QWidget* parent)
    : QDialog(parent), ChooseFiles(ChooseMidiFiles), AskYesNo(AskQuestion),
      MusicFolder(std::move(musicFolder)), Synth(std::move(synthesiser)),
      Music(*Synth, std::move(showMessage)) {
    setWindowTitle(tr("Set Music"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    LabelMusic = new QLabel(tr("List of music"), this);
    PlaylistView = new QListWidget(this);
    PlaylistView->setMinimumSize(320, 200);
    PlaylistView->setSelectionMode(QAbstractItemView::SingleSelection);
    LabelMusic->setBuddy(PlaylistView);

    auto button = [this](const QString& text, const QString& hint, QStyle::StandardPixmap picture) {
        auto* created = new QPushButton(style()->standardIcon(picture), text, this);
        created->setToolTip(hint);
        // With no button auto-default, Enter always goes to OK, the one default button, not to
        // whichever button has focus.
        created->setAutoDefault(false);
        return created;
    };
    BrowseButton = button(tr("Browse..."), tr("Add MIDI files to the list"), QStyle::SP_DirOpenIcon);
    UpButton = button(tr("Move up"), tr("Play the selected file earlier"), QStyle::SP_ArrowUp);
    DownButton = button(tr("Move down"), tr("Play the selected file later"), QStyle::SP_ArrowDown);
    RemoveButton =
        button(tr("Remove"), tr("Take the selected file off the list"), QStyle::SP_DialogDiscardButton);
    ClearButton = button(tr("Clear"), tr("Empty the list"), QStyle::SP_TrashIcon);
    OkButton = button(tr("OK"), tr("Play the list from the selected file"), QStyle::SP_DialogOkButton);
    CancelButton = button(tr("Cancel"), tr("Keep the music that plays now"), QStyle::SP_DialogCancelButton);
    OkButton->setDefault(true);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BrowseButton, UpButton, DownButton, RemoveButton, ClearButton})
        side->addWidget(b);
    side->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(OkButton);
    bottom->addWidget(CancelButton);
    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelMusic, 0, 0);
    grid->addWidget(PlaylistView, 1, 0);
    grid->addLayout(side, 1, 1);
    grid->addLayout(bottom, 2, 0, 1, 2);
    // The dialog takes its layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    const std::pair<QWidget*, const char*> named[] = {
        {LabelMusic, "LabelMusic"},   {PlaylistView, "PlaylistView"}, {BrowseButton, "BrowseButton"},
        {UpButton, "UpButton"},       {DownButton, "DownButton"},     {RemoveButton, "RemoveButton"},
        {ClearButton, "ClearButton"}, {OkButton, "OkButton"},         {CancelButton, "CancelButton"},
    };
    // Each control gets its member's name as its object name, so findChild can reach it by that
    // name.
    for (const auto& [control, name] : named)
        control->setObjectName(QLatin1String(name));
    connect(BrowseButton, &QPushButton::clicked, this, &MusicDialog::BrowseForFiles);
    connect(UpButton, &QPushButton::clicked, this, &MusicDialog::MoveSelectedUp);
    connect(DownButton, &QPushButton::clicked, this, &MusicDialog::MoveSelectedDown);
    connect(RemoveButton, &QPushButton::clicked, this, &MusicDialog::RemoveSelected);
    connect(ClearButton, &QPushButton::clicked, this, &MusicDialog::ClearPlaylist);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Only a row that differs from the stored selection is passed on. ShowList and ShowSelection
    // block this signal, so only the player's own clicks reach here.
    connect(PlaylistView, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row != Music.List.Selected()) Music.List.Select(row);
    });

    // An empty message function is replaced by an error box over the parent window, so Music
    // always has something to call.
    if (!Music.ShowMessage)
        Music.ShowMessage = [this](const std::string& text) {
            AskUser(parentWidget(), text, Icon::Error, Buttons::Ok);
        };
    // When Music changes the selection itself, the widget's current row follows it.
    Music.SelectionChanged = [this] { ShowSelection(); };

    TrackEndTimer = new QTimer(this);
    connect(TrackEndTimer, &QTimer::timeout, this, [this] { Music.Poll(); });
    // The timer starts in the constructor, so Poll runs every 100 ms for the dialog's whole life,
    // whether it is shown or not.
    TrackEndTimer->start(TrackEndPollMilliseconds);
}

MusicDialog::~MusicDialog() = default;

void MusicDialog::SetPlaylist(const std::vector<std::string>& files) {
    Music.List.Assign(files);
    ShowList();
}

void MusicDialog::SetMusic() {
    // Only an accepted dialog calls PlaylistConfirmed; edits made before a cancel stay in
    // Music.List.
    if (exec() != QDialog::Accepted) return;
    Music.PlaylistConfirmed();
}

void MusicDialog::GameStarted() {
    Music.StartMusic();
}

void MusicDialog::BrowseForFiles() {
    // The chooser opens in the music folder, passed as UTF-16 so that non-ASCII names survive; the
    // chosen names go into the list as UTF-8.
    const QStringList chosen = ChooseFiles(this, QString::fromStdU16String(MusicFolder.u16string()));
    if (chosen.isEmpty()) return;
    std::vector<std::string> files;
    for (const QString& file : chosen)
        files.push_back(file.toUtf8().toStdString());
    Music.List.Append(files);
    ShowList();
}

void MusicDialog::MoveSelectedUp() {
    Music.List.MoveUp();
    ShowList();
}

void MusicDialog::MoveSelectedDown() {
    Music.List.MoveDown();
    ShowList();
}

void MusicDialog::RemoveSelected() {
    Music.List.Remove();
    ShowList();
}

void MusicDialog::ClearPlaylist() {
    // No leaves the list untouched.
    if (!AskYesNo(this, tr("Do you really want to clear the list?"))) return;
    Music.List.Clear();
    ShowList();
}

void MusicDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog on the free area of the screen it appears on; nothing moves when there is
    // no screen.
    if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
}

void MusicDialog::ShowList() {
    QStringList items;
    for (const std::string& file : Music.List.Items())
        items << FromUtf8(file);
    // Blocking signals keeps clear and addItems from firing currentRowChanged, which would
    // otherwise change the selection in Music.List while the widget is half rebuilt.
    const QSignalBlocker quiet(PlaylistView);
    PlaylistView->clear();
    PlaylistView->addItems(items);
    ShowSelection();
}

void MusicDialog::ShowSelection() {
    const QSignalBlocker quiet(PlaylistView);
    PlaylistView->setCurrentRow(Music.List.Selected());
    // A selection of -1 sets no current row, and clearSelection also removes any highlight left
    // over from before.
    if (Music.List.Selected() < 0) PlaylistView->clearSelection();
}

} // namespace mosvik
