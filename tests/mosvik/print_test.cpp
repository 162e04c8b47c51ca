// The print command: the hint box, the printer dialog, and the page it prints, read back by
// rasterising the PDF that "Print to file" writes.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "mosvik/main_window.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"
#include "ui/print_play_area.h"

namespace mosvik {
namespace {

using test::EnsureApplication;
using test::WhenModal;

constexpr char Hint[] = "For best results, please do:\n\n* Select Pieces | Arrange in grid menu\n* Select "
                        "Level | Beginner menu\n\nbefore printing your jigsaw puzzle.";
// The page margins the test's printer dialog chooses, in points: half an inch.
constexpr int MarginPoints = 36;

struct PieceState {
    Rect Bounds;
    std::uint8_t Screen;
    std::int16_t Group;
    bool operator==(const PieceState&) const = default;
};

std::vector<PieceState> PieceStates(const Game& game) {
    std::vector<PieceState> states;
    for (const auto& p : *game.Pieces())
        states.push_back({p->Bounds, p->Screen, p->Group});
    return states;
}

// Returns the pages of a PDF file rendered at dpi, first page first, each cut to its top-left
// corner of the given size in pixels; they are written into a folder "pages" beside the file.
std::vector<QImage> Rasterise(const std::filesystem::path& pdf, double dpi, QSize corner) {
    const std::filesystem::path folder = pdf.parent_path() / "pages";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral(MOSVIK_PDFTOPPM),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-W"),
                    QString::number(corner.width()), QStringLiteral("-H"), QString::number(corner.height()),
                    QString::fromStdString(pdf.string()),
                    QString::fromStdString((folder / "page").string())});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << pdftoppm.readAllStandardError().toStdString();
        return {};
    }
    std::vector<QImage> pages;
    const QDir pageFolder(QString::fromStdString(folder.string()));
    for (const QString& name : pageFolder.entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name))
        pages.push_back(QImage(pageFolder.filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

int ChannelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool IsWhite(QRgb pixel) {
    return qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245;
}

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        Window =
            std::make_unique<MainWindow>(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Game& game = Window->CurrentGame();
        game.SetLevel(1);
        game.SetPlacement(PiecePlacement::Grid);
        const std::filesystem::path picture = Dir / "p.bmp";
        test::WriteBitmap24(picture, test::PatternPicture(420, 300));
        ASSERT_TRUE(Window->StartGame(picture.string()));
        game.SetBackgroundColor(Navy);
    }

    // Answers the hint box and the printer dialog; an accepted printer dialog prints to Pdf as a PDF
    // file on A4 in landscape.
    void Answer(bool hintOk, bool printerOk) {
        Window->PrintHooks.ConfirmHint = [this, hintOk](QWidget* parent, const QString& text) {
            Hints << text;
            EXPECT_EQ(parent, Window.get());
            return hintOk;
        };
        Window->PrintHooks.ChoosePrinter = [this, printerOk](QWidget*, QPrinter& printer) {
            ++PrinterDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(Pdf.string()));
            printer.setPageSize(QPageSize(PageSize));
            printer.setPageOrientation(QPageLayout::Landscape);
            printer.setPageMargins(QMarginsF(MarginPoints, MarginPoints, MarginPoints, MarginPoints),
                                   QPageLayout::Point);
            return printerOk;
        };
    }

    // What the play area shows of the current screen with a white background.
    Image32 WhiteRender() {
        Game& game = Window->CurrentGame();
        const Color kept = game.BackgroundColor();
        game.SetBackgroundColor(MakeColor(255, 255, 255));
        Image32 white = *game.PlayBuffer();
        game.SetBackgroundColor(kept);
        return white;
    }

    static constexpr Color Navy = MakeColor(0, 0, 128);
    test::TempDir Dir;
    std::filesystem::path Pdf = Dir / "jigsaw.pdf";
    std::unique_ptr<MainWindow> Window;
    QStringList Hints;
    int PrinterDialogs = 0;
    QPageSize::PageSizeId PageSize = QPageSize::A4;
};

// A group parked on screen 2 stays off the page; what is printed is the current screen's play-area
// image on white at the top left of the margins, one image pixel to one screen pixel's worth of paper
// where the page has room for that, and shrunk to the page where it has not.
TEST_F(PrintTest, PrintsTheCurrentScreenOnWhiteAndPutsEverythingBack) {
    Game& game = Window->CurrentGame();
    ASSERT_GE(game.Pieces()->size(), 6u);
    const Piece& parked = **std::next(game.Pieces()->begin(), 4);
    const Rect parkedBounds = parked.Bounds;
    game.MouseDown(MouseButton::Right, (parkedBounds.Left + parkedBounds.Right) / 2,
                   (parkedBounds.Top + parkedBounds.Bottom) / 2);
    ASSERT_EQ(parked.Screen, 1);
    Answer(true, true);

    // On a screen of two device pixels per logical one, the sharper image prints at the same size
    // on paper: twice the pixels per inch.
    for (const int scale : {1, 2})
        for (const QPageSize::PageSizeId size : {QPageSize::A3, QPageSize::A5}) {
            SCOPED_TRACE(QPageSize::name(size).toStdString() + " at scale " + std::to_string(scale));
            game.SetDeviceScale(scale);
            ASSERT_EQ(game.Surface().Scale(), scale);
            const Image32 white = WhiteRender();
            const Image32 before = *game.PlayBuffer();
            const std::vector<PieceState> pieces = PieceStates(game);
            const double screenDpi = Window->logicalDpiX() * scale;
            PageSize = size;
            Hints.clear();
            PrinterDialogs = 0;
            test::Action(Window.get(), "PrintAction")->trigger();
            EXPECT_EQ(Hints, QStringList{QString::fromUtf8(Hint)});
            EXPECT_EQ(PrinterDialogs, 1);

            // Everything as it was, on the screen too.
            EXPECT_EQ(game.BackgroundColor(), Navy);
            EXPECT_EQ(PieceStates(game), pieces);
            EXPECT_TRUE(*game.PlayBuffer() == before);
            EXPECT_FALSE(Window->PlayArea()->Printing);
            ASSERT_TRUE(test::WaitFor([&] { return Window->PlayArea()->FrontImage() == before; }));

            // Image pixels per screen pixel's worth of paper: one, or less where the page is too small.
            const QSizeF paper = QPageSize(size).size(QPageSize::Point).transposed(); // landscape
            const double fit =
                std::min({1.0, (paper.width() - 2 * MarginPoints) * screenDpi / 72 / white.Width(),
                          (paper.height() - 2 * MarginPoints) * screenDpi / 72 / white.Height()});
            // The page is rendered fine enough that every image pixel covers more than four page pixels
            // each way, where the renderer copies pixels without blending them; each image pixel is read
            // in the middle of its patch.
            constexpr double Patch = 4.5;
            const double dpi = screenDpi * Patch / fit;
            const double margin = MarginPoints * dpi / 72;
            const auto onPage = [&](double x, double y) {
                return QPoint(int(margin + (x + 0.5) * Patch), int(margin + (y + 0.5) * Patch));
            };
            const QPoint farCorner = onPage(white.Width() + 2, white.Height() + 2);
            const std::vector<QImage> pages = Rasterise(Pdf, dpi, {farCorner.x(), farCorner.y()});
            ASSERT_EQ(pages.size(), 1u);
            const QImage& page = pages[0];
            ASSERT_EQ(page.size(), QSize(farCorner.x(), farCorner.y()));

            // Pixel for pixel the white render, bevels and all.
            int differing = 0;
            for (int y = 0; y < white.Height(); ++y)
                for (int x = 0; x < white.Width(); ++x)
                    differing += ChannelDistance(page.pixel(onPage(x, y)), white.Pixel(x, y)) > 2;
            EXPECT_EQ(differing, 0);

            // Where the parked piece's body lay only paper remains (the fixture's picture has no white),
            // and every piece of the current screen shows its picture at its body's middle.
            const int inset = (game.KnobSize() + 4) * scale;
            for (int y = parkedBounds.Top * scale + inset; y < parkedBounds.Bottom * scale - inset; ++y)
                for (int x = parkedBounds.Left * scale + inset; x < parkedBounds.Right * scale - inset; ++x)
                    ASSERT_TRUE(IsWhite(page.pixel(onPage(x, y))))
                        << "parked piece printed at " << x << "," << y;
            for (const auto& p : *game.Pieces()) {
                if (p->Screen != 0) continue;
                const QPoint middle = onPage((p->Bounds.Left + p->Bounds.Right) * scale / 2,
                                             (p->Bounds.Top + p->Bounds.Bottom) * scale / 2);
                EXPECT_FALSE(IsWhite(page.pixel(middle)))
                    << "no piece at " << middle.x() << "," << middle.y();
            }
            // Paper in the margins and beside the image.
            for (const QPoint at : {QPoint(2, 2), QPoint(int(margin) - 3, int(margin) - 3),
                                    onPage(white.Width() + 1, 1), onPage(1, white.Height() + 1)})
                EXPECT_TRUE(IsWhite(page.pixel(at))) << at.x() << "," << at.y();
        }
}

// Cancel in either box leaves the game, its image and the disk alone.
TEST_F(PrintTest, CancelInEitherDialogPrintsNothingAndChangesNothing) {
    struct Case {
        const char* Name;
        bool HintOk;
        int PrinterDialogs;
    };
    for (const Case& c : {Case{"hint box", false, 0}, Case{"printer dialog", true, 1}}) {
        SCOPED_TRACE(c.Name);
        Hints.clear();
        PrinterDialogs = 0;
        const Image32 before = *Window->CurrentGame().PlayBuffer();
        const std::vector<PieceState> pieces = PieceStates(Window->CurrentGame());
        Answer(c.HintOk, false);
        test::Action(Window.get(), "PrintAction")->trigger();
        EXPECT_EQ(Hints.size(), 1);
        EXPECT_EQ(PrinterDialogs, c.PrinterDialogs);
        EXPECT_FALSE(std::filesystem::exists(Pdf));
        EXPECT_EQ(Window->CurrentGame().BackgroundColor(), Navy);
        EXPECT_TRUE(*Window->CurrentGame().PlayBuffer() == before);
        EXPECT_EQ(PieceStates(Window->CurrentGame()), pieces);
    }
}

// A printer that cannot take the page says so, and the game is put back as after a print.
TEST_F(PrintTest, AFailedPrintSaysSo) {
    struct Case {
        const char* Name;
        std::filesystem::path Output;
    };
    const Case cases[] = {
        {"a full disk", "/dev/full"},
        {"a folder that is not there", Dir / "no such folder" / "jigsaw.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Image32 before = *Window->CurrentGame().PlayBuffer();
        Answer(true, true);
        Pdf = c.Output;
        QString shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        auto answered = test::WhenModalOf<QMessageBox>([&](QMessageBox* box) {
            shown = box->windowTitle() + "|" + box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_FALSE(
            PrintPlayArea(Window.get(), Window->CurrentGame(), Window->PlayArea(), Window->PrintHooks));
        EXPECT_TRUE(*answered);
        EXPECT_EQ(shown, "Mosvik|Unable to print.");
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_EQ(Window->CurrentGame().BackgroundColor(), Navy);
        EXPECT_TRUE(*Window->CurrentGame().PlayBuffer() == before);
    }
}

// The real boxes: the hint with its caption, icon and buttons, and Qt's print dialog; closing each
// with Cancel prints nothing.
TEST_F(PrintTest, RealDialogsAskAndCancel) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    auto hintSeen = WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return modal->close(), void();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Cancel)->click();
    });
    const PrintDialogs real = DefaultPrintDialogs();
    EXPECT_FALSE(real.ConfirmHint(Window.get(), QString::fromUtf8(Hint)));
    EXPECT_TRUE(*hintSeen);
    EXPECT_EQ(title, "Mosvik");
    EXPECT_EQ(text, QString::fromUtf8(Hint));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);

    bool wasPrintDialog = false;
    auto printerSeen = WhenModal([&](QWidget* modal) {
        wasPrintDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
        modal->close();
    });
    Window->PrintHooks.ConfirmHint = [](QWidget*, const QString&) { return true; };
    Window->PrintHooks.ChoosePrinter = nullptr;
    const Image32 before = *Window->CurrentGame().PlayBuffer();
    test::Action(Window.get(), "PrintAction")->trigger();
    EXPECT_TRUE(*printerSeen);
    EXPECT_TRUE(wasPrintDialog);
    EXPECT_EQ(Window->CurrentGame().BackgroundColor(), Navy);
    EXPECT_TRUE(*Window->CurrentGame().PlayBuffer() == before);
}

} // namespace
} // namespace mosvik
