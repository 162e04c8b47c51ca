// The real window on a screen with more device pixels than logical ones: the play area is drawn at
// the screen's own pixels and the mouse still works in logical ones. Each case sets the scale
// factor before the application starts, so each runs in a process of its own (as ctest runs them).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "mosvik/main_window.h"
#include "support/test_files.h"
#include "ui/gui_test_support.h"
#include "ui/music/fake_synthesiser.h"
#include "ui/play_area_widget.h"

namespace mosvik {
namespace {

struct Ratio {
    const char* Factor;
    double Value;
    int Scale; // the whole scale the game draws at
};

// Opens a puzzle in the real window at the ratio and checks what the screen shows against the
// play-area image, and that a press on a piece's middle picks it.
void CheckWindowAt(const Ratio& ratio) {
    if (QApplication::instance() && std::abs(qApp->devicePixelRatio() - ratio.Value) > 0.01)
        GTEST_SKIP() << "the application already runs at another ratio; run this case alone";
    qputenv("QT_SCALE_FACTOR", ratio.Factor);
    test::EnsureApplication();
    test::TempDir dir;
    MainWindow form(QStringList(), nullptr, std::make_unique<test::FakeSynthesiser>());
    form.resize(800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PlayAreaWidget* area = form.PlayArea();
    ASSERT_NEAR(area->devicePixelRatioF(), ratio.Value, 0.01);

    const std::string path = (dir / "meadow.bmp").string();
    test::WriteBitmap24(path, test::PatternPicture(300, 220));
    ASSERT_TRUE(form.StartGame(path));
    QApplication::processEvents();
    const Game& game = form.CurrentGame();
    ASSERT_EQ(game.Surface().Scale(), ratio.Scale);
    const Image32& buffer = *game.PlayBuffer();
    EXPECT_EQ(buffer.Width(), (area->width() + 1) * ratio.Scale);
    EXPECT_EQ(buffer.Height(), area->height() * ratio.Scale);
    ASSERT_NE(game.ScaledPicture(), nullptr);
    EXPECT_EQ(game.ScaledPicture()->Width(), game.Picture()->Width() * ratio.Scale);

    const QImage shot = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.width(), int(std::lround(area->width() * ratio.Value)));
    const Piece& piece = **game.Pieces()->begin();
    const int cx = (piece.Bounds.Left + piece.Bounds.Right) / 2,
              cy = (piece.Bounds.Top + piece.Bounds.Bottom) / 2;
    if (ratio.Scale == ratio.Value) {
        // Device pixels one to one: the screen shows the image exactly.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFFu, buffer.Pixel(x, y) & 0xFFFFFFu) << x << "," << y;
    } else {
        // Scaled down smoothly: the screen shows the image brought to its size, up to the filter.
        const QImage image(reinterpret_cast<const uchar*>(buffer.Row(0)), buffer.Width(), buffer.Height(),
                           buffer.Stride(), QImage::Format_RGB32);
        const QImage expected = image.copy(0, 0, area->width() * ratio.Scale, area->height() * ratio.Scale)
                                    .scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(difference / (3.0 * shot.width() * shot.height()), 4.0);
    }
    // The mouse works in logical pixels.
    ASSERT_TRUE(piece.HitTest(cx, cy));
    const Piece* top = nullptr;
    for (auto it = game.Pieces()->rbegin(); it != game.Pieces()->rend() && !top; ++it)
        if ((*it)->HitTest(cx, cy)) top = *it;
    test::SendMouse(area, QEvent::MouseButtonPress, QPoint(cx, cy), Qt::LeftButton);
    EXPECT_EQ(game.Surface().GrabbedPiece(), top);
    test::SendMouse(area, QEvent::MouseButtonRelease, QPoint(cx, cy), Qt::NoButton);
}

TEST(ScaledWindowTest, RatioTwoShowsThePlayAreaPixelForPixel) {
    CheckWindowAt({"2", 2.0, 2});
}

TEST(ScaledWindowTest, RatioOneAndAHalfDrawsAtTwoAndScalesDown) {
    CheckWindowAt({"1.5", 1.5, 2});
}

} // namespace
} // namespace mosvik
