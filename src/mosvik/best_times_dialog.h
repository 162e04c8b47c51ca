#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>

#include "game/best_times.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mosvik {

// The "Best Times" dialog: the best time of every grid size stored for one picture. The first
// column can be edited in place (double-click or F2); an edit is taken only when it reads as a grid
// size no other row has (EditedSizeText), so no slip of the keyboard can drop an entry. OK writes
// the list back in the order shown and keeps every entry it did not show (BestTimesTable::Rewrite);
// closing the dialog any other way leaves the file alone. The list is read afresh at every showing.
class BestTimesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit BestTimesDialog(QWidget* parent = nullptr);

    // Names the table to show; must be called before the dialog is shown.
    void SetTable(const std::filesystem::path& scoresFolder, const std::optional<std::string>& picturePath);
    const BestTimesTable& Table() const { return Times; }

    // The OK button: rewrites the picture's section from the list, then closes the dialog.
    void SaveAndClose();

    QLabel* TitleLabel = nullptr;
    QLabel* FileNameLabel = nullptr;
    // Columns "Pieces", "Name", "Times", kept sorted by the first.
    QTreeWidget* ListView = nullptr;
    QPushButton* OkButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    BestTimesTable Times;

    void FormShow();
};

} // namespace mosvik
