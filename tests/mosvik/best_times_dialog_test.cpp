// The Best Times dialog: what it lists, editing in place, and which ways of leaving it write the
// table back.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "mosvik/best_times_dialog.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"

namespace mosvik {
namespace {

QStringList RowTexts(const QTreeWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return rows;
}

class BestTimesDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        ShowFreshTable();
    }
    // A new folder with the same two entries, and the dialog showing them.
    void ShowFreshTable() {
        Dir = std::make_unique<test::TempDir>();
        // Stored in key order 5 x 8 first, so the list must sort to show 2 x 3 first.
        Table.SetTable(Dir->Path(), Picture);
        Table.RecordTime(8, 5, "Ann", 143);
        Table.RecordTime(3, 2, "Bob", 3725);
        Times = std::make_unique<BestTimesDialog>();
        Times->SetTable(Dir->Path(), Picture);
        Times->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Times.get()));
    }
    std::vector<std::uint8_t> File() const { return test::ReadBytes(Table.IniFileName()); }
    // Opens the in-place editor the way the player does and types text into it.
    void EditRow(int row, int column, const QString& text, bool byDoubleClick) {
        QTreeWidget& list = *Times->ListView;
        const QModelIndex index = list.model()->index(row, column);
        if (byDoubleClick) {
            const QPoint at = list.visualRect(index).center();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        } else {
            list.setCurrentIndex(index);
            QTest::keyClick(&list, Qt::Key_F2);
        }
        // The list deletes its editor once the edit ends, so hold it through a guarded pointer.
        const QPointer<QLineEdit> editor = list.findChild<QLineEdit*>();
        ASSERT_FALSE(editor.isNull()) << "no editor opened";
        ASSERT_TRUE(editor->isVisible());
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        ASSERT_TRUE(editor->text().isEmpty());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list takes the text from the editor once the key has been handled.
        ASSERT_TRUE(test::WaitFor([&] { return editor.isNull() || !editor->isVisible(); }));
        ASSERT_TRUE(Times->isVisible()) << "Return in the editor closed the dialog";
    }

    std::unique_ptr<test::TempDir> Dir;
    const std::string Picture = "/pictures/tiger.jpg";
    BestTimesTable Table;
    std::unique_ptr<BestTimesDialog> Times;
};

TEST_F(BestTimesDialogTest, ListsTheTableSortedBySize) {
    EXPECT_EQ(Times->windowTitle(), "Best Times");
    QTreeWidget& list = *Times->ListView;
    ASSERT_EQ(list.columnCount(), 3);
    // The designed widths, wider where a size or time would not show whole in the font in use.
    const std::pair<QString, int> columns[] = {{"Pieces", 125}, {"Name", 175}, {"Times", 100}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.headerItem()->text(i), columns[i].first);
        if (i == 1) {
            EXPECT_EQ(list.columnWidth(i), columns[i].second);
        } else {
            EXPECT_GE(list.columnWidth(i), columns[i].second);
        }
    }
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        for (int column : {0, 2})
            EXPECT_GT(list.columnWidth(column),
                      list.fontMetrics().horizontalAdvance(list.topLevelItem(row)->text(column)));
    EXPECT_LE(list.header()->length() + 2 * list.frameWidth(), list.width())
        << "the columns overflow the list";
    EXPECT_EQ(RowTexts(list),
              (QStringList{" 2 x  3 (6 pieces)|Bob|01:02:05", " 5 x  8 (40 pieces)|Ann|00:02:23"}));
    EXPECT_EQ(Times->TitleLabel->text(), "File name: ");
    EXPECT_TRUE(Times->TitleLabel->font().bold());
    EXPECT_EQ(Times->FileNameLabel->text(), QString::fromStdString(Picture));
    EXPECT_EQ(Times->FileNameLabel->x(), Times->TitleLabel->geometry().right() + 1 + 10);
    EXPECT_EQ(Times->minimumSize(), Times->maximumSize()) << "the dialog can be resized";
}

TEST_F(BestTimesDialogTest, OkWritesTheEditedListInItsOrderAndTheCloseBoxWritesNothing) {
    struct Case {
        const char* Name;
        bool ByDoubleClick;
        int Column; // where the player double-clicks or presses F2; the size text is edited anyway
        std::function<void(BestTimesDialog&)> Leave;
        bool Written;
    };
    const Case cases[] = {
        {"OK after F2", false, 0, [](BestTimesDialog& t) { t.OkButton->click(); }, true},
        {"OK after a double-click on the name", true, 1, [](BestTimesDialog& t) { t.OkButton->click(); },
         true},
        {"close box", true, 2, [](BestTimesDialog& t) { t.close(); }, false},
        {"Escape", false, 1, [](BestTimesDialog& t) { QTest::keyClick(&t, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowFreshTable();
        const std::vector<std::uint8_t> before = File();
        // 5 x 8 becomes 1 x 4, shown in the list's own form, and moves to the top of the list.
        EditRow(1, c.Column, " 1 x 4", c.ByDoubleClick);
        EXPECT_EQ(RowTexts(*Times->ListView),
                  (QStringList{" 1 x  4 (4 pieces)|Ann|00:02:23", " 2 x  3 (6 pieces)|Bob|01:02:05"}));
        c.Leave(*Times);
        EXPECT_FALSE(Times->isVisible());
        if (c.Written) {
            const std::vector<BestTimeRow> rows = Table.Rows();
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].Size, " 1 x  4 (4 pieces)");
            EXPECT_EQ(rows[0].Name, "Ann");
            EXPECT_EQ(rows[0].Time, "00:02:23");
            EXPECT_EQ(rows[1].Size, " 2 x  3 (6 pieces)");
            EXPECT_EQ(rows[1].Name, "Bob");
            EXPECT_EQ(rows[1].Time, "01:02:05");
            // The short form, keys from 0 in the order shown.
            const std::vector<std::uint8_t> bytes = File();
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_NE(text.find("0= 1~ 4~Ann~143"), std::string::npos) << text;
            EXPECT_NE(text.find("1= 2~ 3~Bob~3725"), std::string::npos) << text;
        } else {
            EXPECT_EQ(File(), before);
        }
    }
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(BestTimesDialogTest, AnEditThatReadsAsNoNewGridKeepsTheRowAndOkLosesNothing) {
    struct Case {
        const char* Typed; // over the 5 x 8 row
        QStringList Shown;
        const char* File; // the picture's section after OK
    };
    const QStringList unchanged = {" 2 x  3 (6 pieces)|Bob|01:02:05", " 5 x  8 (40 pieces)|Ann|00:02:23"};
    const char* rewritten = "0= 2~ 3~Bob~3725\r\n1= 5~ 8~Ann~143\r\n";
    const Case cases[] = {
        {"3x7",
         {" 2 x  3 (6 pieces)|Bob|01:02:05", " 3 x  7 (21 pieces)|Ann|00:02:23"},
         "0= 2~ 3~Bob~3725\r\n1= 3~ 7~Ann~143\r\n"},
        {"abc", unchanged, rewritten},
        {"", unchanged, rewritten},
        {"0 x 4", unchanged, rewritten},
        {"123 x 4", unchanged, rewritten},
        {" 2 x 3", unchanged, rewritten}, // the other row's grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        ShowFreshTable();
        EditRow(1, 0, c.Typed, false);
        EXPECT_EQ(RowTexts(*Times->ListView), c.Shown);
        Times->OkButton->click();
        EXPECT_EQ(Text(File()), std::string("[/pictures/tiger.jpg]\r\n") + c.File);
    }
}

TEST_F(BestTimesDialogTest, OkKeepsWhatAnotherCopyRecordedWhileTheListWasOpen) {
    // Another copy of the game beats Ann's time and adds a grid while the dialog shows the table.
    BestTimesTable other;
    other.SetTable(Dir->Path(), Picture);
    ASSERT_TRUE(other.RecordTime(8, 5, "Cy", 99));
    ASSERT_TRUE(other.RecordTime(9, 9, "Di", 500));
    Times->OkButton->click();
    EXPECT_EQ(Text(File()), "[/pictures/tiger.jpg]\r\n0= 2~ 3~Bob~3725\r\n1=5~ 8 (40 pieces)~Cy~99\r\n"
                            "2=9~ 9 (81 pieces)~Di~500\r\n");
}

} // namespace
} // namespace mosvik
