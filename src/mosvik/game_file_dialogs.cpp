/*
 * Builds and runs the main window's file dialogs for pictures and saved games, each returning the
 * chosen path or an empty string. Each public chooser makes a QFileDialog and sets its title and
 * accept mode. The shared helpers then finish it: ChooseGame sets the file mode from the accept
 * mode, along with the filter, suffix and start folder; StartFolder picks that folder from the
 * current and last files; Chosen runs the dialog modally. Filters are held as
 * "description|patterns" text and turned into Qt's form by ToQtNameFilters.
 */
#include "mosvik/game_file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <initializer_list>

#include "ui/file_filter.h"

namespace mosvik {

namespace {

// Decodes with the string's own length, so the UTF-8 paths passed in keep their non-ASCII
// characters and any byte after an embedded zero.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Returns the folder of the first of files whose folder still exists, else the user's folder of
// the given kind (the home folder when there is none). The program's own folder is never offered:
// it is the build folder or a system folder.
QString StartFolder(std::initializer_list<std::string> files, QStandardPaths::StandardLocation kind) {
    for (const std::string& file : files) {
        // An empty entry (no current file, or an empty recent list) names no file and is passed
        // over.
        if (file.empty()) continue;
        const QFileInfo info(FromUtf8(file));
        // Only the folder has to exist, so a file moved or deleted since still leads back to its
        // folder: "/data/pics/x.jpg" gives "/data/pics" while that folder is there.
        if (info.absoluteDir().exists()) return info.absolutePath();
    }
    const QString user = QStandardPaths::writableLocation(kind);
    // Falls back to the home folder when Qt knows no folder of this kind (an empty string) and
    // also when it names a folder that is not there.
    return !user.isEmpty() && QDir(user).exists() ? user : QDir::homePath();
}

QString Chosen(QFileDialog& dialog) {
    // A cancel and an accept with nothing selected both give the empty string that callers read as
    // "cancelled".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The saved-game dialogs share their filter, extension and start; title and mode tell them apart.
QString ChooseGame(QFileDialog& dialog, const std::optional<std::string>& currentGame,
                   const std::string& lastGame) {
    // A save may name a file that does not exist yet, a load only one that does; the caller must
    // set the accept mode before calling, as both game choosers do.
    dialog.setFileMode(dialog.acceptMode() == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                                      : QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtNameFilters(GameFilter()));
    // A name typed without an extension gets ".mzk" added.
    dialog.setDefaultSuffix(QStringLiteral("mzk"));
    dialog.setDirectory(
        StartFolder({currentGame.value_or(std::string()), lastGame}, QStandardPaths::DocumentsLocation));
    // Preselects the file name alone; the folder comes from setDirectory above, which starts in
    // that file's folder when the folder still exists.
    if (currentGame && !currentGame->empty()) dialog.selectFile(QFileInfo(FromUtf8(*currentGame)).fileName());
    return Chosen(dialog);
}

} // namespace

QString PictureFilter() {
    // Looked up in the main window's translation context, so a translation must keep the "|"
    // separated description and pattern pairs that ToQtNameFilters splits.
    return QCoreApplication::translate(
        "mosvik::MainWindow",
        "All (*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp)|"
        "*.jpg;*.jpeg;*.png;*.webp;*.tif;*.tiff;*.gif;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
        "JPEG Image File (*.jpeg)|*.jpeg|PNG Image File (*.png)|*.png|WebP Image File (*.webp)|*.webp|"
        "TIFF Image File (*.tif;*.tiff)|*.tif;*.tiff|GIF Image File (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp");
}

QString GameFilter() {
    return QCoreApplication::translate("mosvik::MainWindow", "Mosvik files (*.mzk)|*.mzk");
}

QString ChoosePictureToOpen(QWidget* parent, const std::optional<std::string>& currentPicture,
                            const std::string& lastPicture) {
    QFileDialog dialog(parent, QCoreApplication::translate("mosvik::MainWindow", "Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtNameFilters(PictureFilter()));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setDirectory(
        StartFolder({currentPicture.value_or(std::string()), lastPicture}, QStandardPaths::PicturesLocation));
    // Unlike the saved-game dialogs, no file is preselected; the dialog only starts in the folder.
    return Chosen(dialog);
}

QString ChooseGameToLoad(QWidget* parent, const std::optional<std::string>& currentGame,
                         const std::string& lastGame) {
    QFileDialog dialog(parent, QCoreApplication::translate("mosvik::MainWindow", "Load Game"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return ChooseGame(dialog, currentGame, lastGame);
}

QString ChooseGameToSave(QWidget* parent, const std::optional<std::string>& currentGame,
                         const std::string& lastGame) {
    QFileDialog dialog(parent, QCoreApplication::translate("mosvik::MainWindow", "Save Game"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog itself does not ask before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return ChooseGame(dialog, currentGame, lastGame);
}

} // namespace mosvik
