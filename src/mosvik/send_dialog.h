#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "game/host.h"
#include "game/settings.h"
#include "raster/color.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace mosvik {

// Asks for a file name to save under, starting from proposed; nothing when the user cancels.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& proposed)>;

// Returns name changed to suit kind: a web page's name ends in PageSuffix, a program's in
// ExecutableSuffix, and the other kind's suffix (in any case, ".htm" too) is taken off first.
QString NameForKind(const QString& name, SentPuzzleKind kind);

// The "Send Jigsaw to Friend" dialog: the name of the file to write and the message for the friend,
// and, when a web page is offered, which kind of puzzle to write. It closes with Accepted on its
// create button. Its controls carry their member names as object names.
class SendDialog : public QDialog {
    Q_OBJECT
  public:
    // Without offerPage the dialog writes programs only and shows no choice.
    explicit SendDialog(QWidget* parent = nullptr, bool offerPage = false);

    // The chosen kind; always Program when no page is offered.
    SentPuzzleKind Kind() const;
    // Chooses kind (a web page only when offered) and makes the name follow it.
    void SetKind(SentPuzzleKind kind);

    // The "Browse..." button: asks ChooseFile for a name, starting from FileNameEdit's text, and
    // puts the chosen one there; a cancelled choice changes nothing.
    void BrowseForFile();
    // Returns MessageEdit's text as a player file carries it: UTF-8, line breaks as CR LF. The memo
    // refuses input that would make it take more than MaxMessageBytes in the player file
    // (MessageFieldBytes): 254 characters of Windows-1252, or 254 bytes of UTF-8 for a message
    // with any other character.
    std::string MessageText() const;
    // The file name as typed; SetFileName puts one in as given, without following the kind.
    QString FileName() const;
    void SetFileName(const QString& name);

    // Browse's file chooser; by default a save dialog listing programs.
    FileChooser ChooseFile;

    // The save dialog's filter in the "description|patterns" form. Programs carry no suffix on Linux,
    // and a name pattern cannot tell them apart, so there it matches every file.
    static const QString ProgramFilter;
    static const QString PageFilter;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Null when no page is offered.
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

    bool Trimming = false;
    // Takes back what was just typed or pasted beyond the message limit.
    void TrimMessageToFit();
    void FollowKind();
};

// What a player file is made of: the game in play and the stub to copy.
struct SendRequest {
    // The picture file of the game in play, UTF-8.
    std::string ImageFileName;
    std::int32_t Level = 1;
    std::int32_t Placement = 1;
    std::int32_t ZoomPercent = 100;
    Color BackgroundColor = 0;
    // The player program that every player file starts with.
    std::filesystem::path StubPath;
    // Whether the build made the web page template, and where it is.
    bool OfferPage = false;
    std::filesystem::path PageTemplatePath;
};

// The "Send jigsaw to friend" command: asks for a file name and a message in SendDialog, asks
// before replacing a file, writes the web page or the player file and tells how it went. A file
// that cannot be written is told with its reason and the dialog comes back as it was left. Nothing
// of the game changes. The boxes, the file chooser and the documents folder can be replaced, so
// tests can answer them.
class SendJigsaw {
  public:
    // Runs the command once with parent as the owner of its windows.
    void Run(QWidget* parent, const SendRequest& request) const;

    // Returns the name first proposed for picture: beside it when a file can be written there,
    // else in the documents folder.
    QString ProposedName(const std::string& picture, SentPuzzleKind kind) const;

    // Where the kind last sent is kept; none keeps nothing and proposes a web page.
    SettingsStore* SettingsKey = nullptr;
    // The folder proposed when the picture's own cannot be written; empty for the user's documents
    // folder (the home folder when there is none).
    std::filesystem::path DocumentsFolder;

    // Shows a box captioned "Mosvik" with an OK button; by default a message box over parent.
    std::function<void(QWidget* parent, const std::string& text, Icon icon)> ShowMessage;
    // Asks a question with Yes and No buttons, captioned "Mosvik"; true for Yes.
    std::function<bool(QWidget* parent, const std::string& text)> AskYesNo;
    // Given to the dialog's Browse button when set.
    FileChooser ChooseFile;
};

} // namespace mosvik
