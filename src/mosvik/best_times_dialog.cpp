#include "mosvik/best_times_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace mosvik {

namespace {

constexpr int PiecesWidth = 125;
constexpr int NameWidth = 175;
constexpr int TimesWidth = 100;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Item data of a row's first column: the key it was read from and the stored value as read, the
// value as bytes, which need not be UTF-8.
constexpr int KeyRole = Qt::UserRole;
constexpr int StoredRole = Qt::UserRole + 1;

// The editor of the size text. An edit is taken only when it reads as a grid size that no other
// row has, and the row then shows it in the list's own form; anything else (letters, an empty
// text, a size of 0 or above 99, another row's size) leaves the row as it was. Otherwise OK would
// write a row that is no entry, or two entries of one grid, and a slip of the keyboard would
// cost a best time.
class SizeEditDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return;
        const std::optional<std::string> size = EditedSizeText(line->text().toStdString());
        if (!size) return;
        const GridSize wanted = ParseSize(*size);
        for (int row = 0; row < model->rowCount(index.parent()); ++row) {
            if (row == index.row()) continue;
            const GridSize other =
                ParseSize(model->index(row, 0, index.parent()).data().toString().toStdString());
            if (other.Rows == wanted.Rows && other.Columns == wanted.Columns) return;
        }
        model->setData(index, FromUtf8(*size));
    }
};

// A report list whose rows edit only their first column, as a list view edits an item's caption:
// a double-click anywhere on a row, or F2, opens the editor on the "Pieces" text.
class CaptionEditList : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        return QTreeWidget::edit(index.siblingAtColumn(0), trigger, event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The editor passes Return on after committing; it ends the edit, and must not go on to
        // the dialog's default button, which would write the table before the edit reached it.
        if (state() == EditingState && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

} // namespace

BestTimesDialog::BestTimesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Best Times"));
    // A fixed dialog frame: no help button, no resizing.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    TitleLabel = new QLabel(tr("File name: "), this);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    FileNameLabel = new QLabel(this);
    FileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ListView = new CaptionEditList(this);
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    ListView->setItemDelegateForColumn(0, new SizeEditDelegate(ListView));
    ListView->header()->setSectionsClickable(false);
    ListView->header()->setSectionsMovable(false);
    ListView->header()->setStretchLastSection(false);
    ListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView->setFixedHeight(220);

    OkButton = new QPushButton(tr("OK"), this);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &BestTimesDialog::SaveAndClose);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(TitleLabel);
    title->addWidget(FileNameLabel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(ListView);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BestTimesDialog::SetTable(const std::filesystem::path& scoresFolder,
                               const std::optional<std::string>& picturePath) {
    Times.SetTable(scoresFolder, picturePath);
}

void BestTimesDialog::showEvent(QShowEvent* event) {
    FormShow();
    // The list's width follows its columns; the dialog takes its size now so it can be centred.
    layout()->activate();
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void BestTimesDialog::FormShow() {
    ListView->clear();
    ListView->setSortingEnabled(false);
    ListView->setColumnCount(3);
    ListView->setHeaderLabels({tr("Pieces"), tr("Name"), tr("Times")});
    // The sizes and times are short and bounded, so their columns grow to show them whole in a
    // font wider than the one the widths were chosen for; a long name is cut off in its column.
    const QFontMetrics metrics(ListView->font());
    const int padding =
        2 * ListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView) + 8;
    int piecesWidth = PiecesWidth;
    int timesWidth = std::max(TimesWidth, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + padding);
    for (const BestTimeRow& row : Times.Rows()) {
        auto* item =
            new QTreeWidgetItem(ListView, {FromUtf8(row.Size), FromUtf8(row.Name), FromUtf8(row.Time)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(0, KeyRole, row.Key);
        item->setData(0, StoredRole, QByteArray(row.Stored.data(), qsizetype(row.Stored.size())));
        piecesWidth = std::max(piecesWidth, metrics.horizontalAdvance(item->text(0)) + padding);
        timesWidth = std::max(timesWidth, metrics.horizontalAdvance(item->text(2)) + padding);
    }
    ListView->setColumnWidth(0, piecesWidth);
    ListView->setColumnWidth(1, NameWidth);
    ListView->setColumnWidth(2, timesWidth);
    ListView->setFixedWidth(piecesWidth + NameWidth + timesWidth + 2 * ListView->frameWidth() +
                            ListView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView));
    // Sorting on keeps the list ordered by the size text, also after an edit; the header stays
    // unclickable, so no other column can take over.
    ListView->setSortingEnabled(true);
    ListView->sortByColumn(0, Qt::AscendingOrder);
    ListView->header()->setSortIndicatorShown(false);
    if (ListView->topLevelItemCount() > 0) ListView->setCurrentItem(ListView->topLevelItem(0));

    const QString section = Times.SectionName() ? FromUtf8(*Times.SectionName()) : QString();
    // A long path is shortened in the middle so the dialog keeps the list's width.
    const int room = ListView->width() - TitleLabel->sizeHint().width() - 10;
    FileNameLabel->setText(FileNameLabel->fontMetrics().elidedText(section, Qt::ElideMiddle, room));
    FileNameLabel->setToolTip(section);
}

void BestTimesDialog::SaveAndClose() {
    std::vector<BestTimeRow> rows;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString(),
                        item->data(0, KeyRole).toInt(),
                        item->data(0, StoredRole).toByteArray().toStdString()});
    }
    Times.Rewrite(rows);
    accept();
}

} // namespace mosvik
