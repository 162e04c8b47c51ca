// Whole games through the real window: a picture opened with the real dialog, and a small puzzle
// solved with real mouse events, ending in the congratulation or a best time.

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "game/best_times.h"
#include "game/saved_game.h"
#include "mosvik/best_times_dialog.h"
#include "mosvik/main_window.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"

namespace mosvik {
namespace {

using test::WaitFor;
using test::WhenModal;

class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        test::SendMouse(Window->PlayArea(), type, at, held);
    }
    // Drags the piece by its body centre so that its box lands at target, in a few steps.
    void DragTo(const Piece& piece, QPoint target) {
        const QPoint grip((piece.Bounds.Left + piece.Bounds.Right) / 2,
                          (piece.Bounds.Top + piece.Bounds.Bottom) / 2);
        const QPoint end = grip + target - QPoint(piece.Bounds.Left, piece.Bounds.Top);
        Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        ASSERT_EQ(Window->CurrentGame().Surface().GrabbedPiece(), &piece);
        for (int step = 1; step <= 4; ++step)
            Mouse(QEvent::MouseMove, grip + (end - grip) * step / 4, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
    }
    const Piece* PieceAt(int column, int row) const {
        for (const auto& p : *Window->CurrentGame().Pieces())
            if (p->Column == column && p->Row == row) return p;
        return nullptr;
    }

    test::TempDir Dir;
    std::unique_ptr<MainWindow> Window;
};

TEST_F(PlayTest, OpenImageThroughTheDialogCutsAndDrawsThePieces) {
    const std::string path = (Dir / "meadow.jpg").string();
    test::WriteJpeg(path, test::PatternPicture(400, 300));
    Window->CurrentGame().SetZoom(50);
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    test::Action(Window.get(), "OpenPictureAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return Window->CurrentGame().HasPieces(); }));
    EXPECT_EQ(Window->CurrentGame().ZoomPercent(), 100); // opening a picture resets the zoom
    EXPECT_EQ(Window->CurrentGame().ImageFileName(), path);
    EXPECT_EQ(Window->CurrentGame().Columns() * Window->CurrentGame().Rows(),
              int(Window->CurrentGame().Pieces()->size()));

    // Every piece shows on screen: its body centre has the picture's colour, not the background.
    const QImage shown = Window->PlayArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::uint32_t background = ToPixel(Window->CurrentGame().BackgroundColor());
    int drawn = 0;
    for (const auto& p : *Window->CurrentGame().Pieces()) {
        const int x = (p->Bounds.Left + p->Bounds.Right) / 2, y = (p->Bounds.Top + p->Bounds.Bottom) / 2;
        drawn += shown.pixel(x, y) != background &&
                 shown.pixel(x, y) == Window->CurrentGame().PlayBuffer()->Pixel(x, y);
    }
    EXPECT_EQ(drawn, int(Window->CurrentGame().Pieces()->size()));
}

// How a solved puzzle ends, by what the picture's best-times table held and how the player
// answers the name box.
struct SolveCase {
    const char* Name;
    int StoredSeconds;      // the table's time for the 2 x 3 grid; -1 for no entry
    const char* NameAnswer; // what the player types into the name box; nullptr cancels it
    QStringList Shown;      // every box and dialog that came up, in order
    std::string Recorded;   // the 2 x 3 row of the table afterwards, "name|time"; "" for none
};

void PrintTo(const SolveCase& c, std::ostream* out) {
    *out << c.Name;
}

class SolveTest : public PlayTest, public ::testing::WithParamInterface<SolveCase> {};

TEST_P(SolveTest, SolvingASmallPuzzleWithTheMouseEndsOnce) {
    const SolveCase& c = GetParam();
    const std::string path = (Dir / "small.bmp").string();
    test::WriteBitmap24(path, test::PatternPicture(240, 160));
    Window->ScoresFolder = Dir.Path();
    BestTimesTable table;
    table.SetTable(Dir.Path(), path);
    if (c.StoredSeconds >= 0) table.RecordTime(3, 2, "Ann", c.StoredSeconds);
    const std::vector<std::uint8_t> stored =
        c.StoredSeconds >= 0 ? test::ReadBytes(table.IniFileName()) : std::vector<std::uint8_t>{};
    Window->LastPlayerName = "Eve";

    test::Action(Window.get(), "ArrangeInGridAction")->trigger();
    ASSERT_TRUE(Window->StartGame(path));
    ASSERT_EQ(Window->CurrentGame().Columns(), 3);
    ASSERT_EQ(Window->CurrentGame().Rows(), 2);
    // An hour of play: slower than any stored time above.
    SavedGame played = Window->CurrentGame().Capture();
    played.ElapsedSeconds += 3600;
    ASSERT_TRUE(Window->CurrentGame().Restore(played, "played"));

    // Every box and dialog is answered as the case says, and noted.
    QStringList shown;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown << box->windowTitle() + "|" + box->text();
            box->close();
        } else if (auto* name = qobject_cast<QInputDialog*>(modal)) {
            shown << name->windowTitle() + "|" + name->labelText() + "|" + name->textValue();
            if (c.NameAnswer) {
                name->setTextValue(QString::fromUtf8(c.NameAnswer));
                name->accept();
            } else {
                name->reject();
            }
        } else if (auto* times = qobject_cast<BestTimesDialog*>(modal)) {
            QStringList rows;
            for (int i = 0; i < times->ListView->topLevelItemCount(); ++i)
                rows << times->ListView->topLevelItem(i)->text(0) + "/" +
                            times->ListView->topLevelItem(i)->text(1);
            shown << times->windowTitle() + "|" + rows.join(',');
            times->close();
        } else {
            shown << modal->metaObject()->className();
            modal->close();
        }
    });
    answerer.start(10);

    // Move the top-left piece below the grid's first rows, then put every other piece next to it
    // where it belongs, dropped up to 3 pixels off.
    const Piece* anchor = PieceAt(0, 0);
    ASSERT_NE(anchor, nullptr);
    ASSERT_GT(Window->PlayArea()->height(), 480);
    DragTo(*anchor, QPoint(120, 250));
    ASSERT_EQ(anchor->Bounds.Left, 120);
    const int step = Window->CurrentGame().PieceSize() - Window->CurrentGame().KnobSize();
    int placed = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            if (row == 0 && column == 0) continue;
            const Piece* piece = PieceAt(column, row);
            ASSERT_NE(piece, nullptr);
            const QPoint home(anchor->Bounds.Left + column * step + placed % 4,
                              anchor->Bounds.Top + row * step - placed % 3);
            DragTo(*piece, home);
            ++placed;
            EXPECT_EQ(piece->Bounds.Left, anchor->Bounds.Left + column * step) << column << "," << row;
            EXPECT_EQ(piece->Bounds.Top, anchor->Bounds.Top + row * step) << column << "," << row;
        }
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= c.Shown.size(); }));
    EXPECT_EQ(shown, c.Shown);
    EXPECT_FALSE(Window->CurrentGame().PuzzleInPlay());
    EXPECT_FALSE(Window->CurrentGame().Clock().IsTicking());
    EXPECT_EQ(test::Child<QLabel>(Window.get(), "ElapsedPanel")->text(),
              QString::fromStdString(Window->CurrentGame().ElapsedText()));

    std::string recorded;
    for (const BestTimeRow& row : table.Rows())
        if (row.Size == " 2 x  3 (6 pieces)") recorded = row.Name + "|" + row.Time.substr(0, 5);
    EXPECT_EQ(recorded, c.Recorded);
    if (c.StoredSeconds >= 0 && !c.NameAnswer) {
        EXPECT_EQ(test::ReadBytes(table.IniFileName()), stored);
    }
    EXPECT_EQ(Window->LastPlayerName, c.NameAnswer ? c.NameAnswer : "Eve");

    // Another drop of the solved puzzle is no second solution.
    DragTo(*anchor, QPoint(anchor->Bounds.Left + 30, anchor->Bounds.Top + 20));
    QTest::qWait(50);
    EXPECT_EQ(shown.size(), c.Shown.size());
}

const QString NameBox = "Mosvik|You have the best time. Please enter your name:|Eve";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SolveTest,
    ::testing::Values(
        SolveCase{"SlowerThanTheTable",
                  60,
                  nullptr,
                  {"Mosvik|Congratulations. You solved the puzzle."},
                  "Ann|00:01"},
        SolveCase{"FirstTime", -1, "Kim", {NameBox, "Best Times| 2 x  3 (6 pieces)/Kim"}, "Kim|01:00"},
        SolveCase{
            "FasterThanTheTable", 7200, "Kim", {NameBox, "Best Times| 2 x  3 (6 pieces)/Kim"}, "Kim|01:00"},
        SolveCase{"NameCancelled", 7200, nullptr, {NameBox}, "Ann|02:00"}),
    [](const ::testing::TestParamInfo<SolveCase>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace mosvik
