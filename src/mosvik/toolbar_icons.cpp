/*
 * Builds the toolbar button icons. ToolbarIcon first looks for a desktop theme icon by name and,
 * when the theme has none, falls back to a 24 x 24 picture that DrawnToolIcon paints with
 * QPainter. For the two screen buttons, a numbered badge is then painted over whichever icon was
 * chosen. The drawing helpers use fixed coordinates on the 24-pixel grid. Edges sit on half
 * pixels, so 1-pixel antialiased pens fall on pixel centres and stay sharp.
 */
#include "mosvik/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace mosvik {

namespace {

// Both the painted fallback and the size asked of a themed icon use this side, and every fixed
// coordinate below assumes it.
constexpr int IconSide = 24;

// Both screen buttons share one theme name, since their number is painted on afterwards; a value
// outside the enum falls through to the empty name.
const char* ThemeName(ToolIcon which) {
    switch (which) {
    case ToolIcon::NewGame:
        return "document-new";
    case ToolIcon::OpenImage:
        return "insert-image";
    case ToolIcon::LoadGame:
        return "document-open";
    case ToolIcon::SaveGame:
        return "document-save";
    case ToolIcon::BestTimes:
        return "emblem-favorite";
    case ToolIcon::Screen1:
    case ToolIcon::Screen2:
        return "video-display";
    case ToolIcon::Thumbnail:
        return "image-x-generic";
    case ToolIcon::SetMusic:
        return "audio-x-generic";
    case ToolIcon::SetBackground:
        return "preferences-desktop-wallpaper";
    }
    return "";
}

// A sheet of paper with a folded corner, the base of the document pictures.
void DrawPage(QPainter& p, QRectF r) {
    QPainterPath page;
    // For NewGame's rectangle (4.5, 2.5, 15 x 19), fold is 5.25, so the corner is cut from x =
    // 14.25 on the top edge to y = 7.75 on the right edge.
    const qreal fold = r.width() * 0.35;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // These two lines are the turned-down flap's edges inside the cut corner, drawn after the page
    // so they lie on top of its fill.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void DrawFolder(QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 20), 1));
    p.setBrush(QColor(240, 190, 70));
    QPainterPath folder;
    // The outline starts at the top left, runs along the tab, steps down at 11.5 to the folder's
    // top edge and closes along the bottom.
    folder.moveTo(2.5, 6.5);
    folder.lineTo(9.5, 6.5);
    folder.lineTo(11.5, 8.5);
    folder.lineTo(21.5, 8.5);
    folder.lineTo(21.5, 19.5);
    folder.lineTo(2.5, 19.5);
    folder.closeSubpath();
    p.drawPath(folder);
}

// A small landscape: sky, a sun and a hill, the picture of "a picture".
void DrawLandscape(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(150, 200, 250));
    p.drawRect(r);
    // The sun and hill are drawn without a pen, so only the sky rectangle carries an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 40));
    // The sun uses the width for both radii so it stays round in a non-square rectangle; it is
    // centred 30% across and 35% down.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.35), r.width() * 0.12,
                  r.width() * 0.12);
    QPainterPath hill;
    hill.moveTo(r.left() + 0.5, r.bottom() - 0.5);
    // With the control point 30% down, the quadratic curve peaks halfway between it and the
    // baseline, about 65% down. The 0.5 insets keep the hill inside the sky's outline.
    hill.quadTo(r.center().x(), r.top() + r.height() * 0.3, r.right() - 0.5, r.bottom() - 0.5);
    hill.closeSubpath();
    p.setBrush(QColor(60, 150, 60));
    p.drawPath(hill);
}

void DrawMonitor(QPainter& p) {
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(70, 110, 170));
    // The blue screen is drawn first, then the neck below it and the wider foot.
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 14), 1.5, 1.5);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(10.5, 17.5, 3, 2));
    p.drawRect(QRectF(6.5, 19.5, 11, 2));
}

void DrawStar(QPainter& p) {
    QPainterPath star;
    const QPointF c(12, 12.5);
    // Ten points alternate between the outer radius 10.5 and the inner radius 4.5, each π/5 (36°)
    // apart. Starting at -π/2 puts point 0, an outer tip, straight above the centre.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? 10.5 : 4.5;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(170, 120, 0), 1));
    p.setBrush(QColor(255, 200, 30));
    p.drawPath(star);
}

void DrawNote(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(7, 18), 3.5, 2.8);
    p.drawEllipse(QPointF(17, 16), 3.5, 2.8);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.drawLine(QPointF(10, 18), QPointF(10, 5));
    p.drawLine(QPointF(20, 16), QPointF(20, 3));
    // The 3-pixel beam joins the tops of the two 2-pixel stems.
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.drawLine(QPointF(10, 5.5), QPointF(20, 3.5));
}

void DrawPalette(QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 40), 1));
    p.setBrush(QColor(230, 200, 150));
    p.drawEllipse(QRectF(2.5, 4.5, 19, 15));
    p.setPen(Qt::NoPen);
    const QColor dabs[] = {QColor(220, 40, 40), QColor(40, 160, 40), QColor(40, 80, 220),
                           QColor(240, 200, 20)};
    const QPointF places[] = {{7, 9}, {12, 7.5}, {17, 9}, {17, 14}};
    // dabs and places are paired by index, so the count 4 must match both arrays.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dabs[i]);
        p.drawEllipse(places[i], 2.2, 2.2);
    }
}

// The number of a screen button, in a badge at the lower right so it stays readable over any picture.
void DrawScreenNumber(QPainter& p, int number) {
    // The badge covers the lower right from (12, 11) to the pixmap's edge. Its fill is slightly
    // translucent (alpha 235), and its outline is inset by half a pixel so the 1-pixel border
    // stays inside.
    const QRectF badge(12, 11, 12, 13);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(20, 20, 20));
    p.drawText(badge, Qt::AlignCenter, QString::number(number));
}

QPixmap WithScreenNumber(const QIcon& base, int number) {
    QPixmap pixmap = base.pixmap(IconSide, IconSide);
    // A theme icon can give a null pixmap; starting from a transparent one still lets the badge
    // show.
    if (pixmap.isNull()) {
        pixmap = QPixmap(IconSide, IconSide);
        pixmap.fill(Qt::transparent);
    }
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawScreenNumber(p, number);
    return pixmap;
}

} // namespace

QPixmap DrawnToolIcon(ToolIcon which) {
    QPixmap pixmap(IconSide, IconSide);
    // The pixmap starts transparent, so only the painted shapes show.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case ToolIcon::NewGame:
        DrawPage(p, QRectF(4.5, 2.5, 15, 19));
        break;
    case ToolIcon::OpenImage:
        DrawFolder(p);
        DrawLandscape(p, QRectF(9.5, 11.5, 12, 9));
        break;
    case ToolIcon::LoadGame:
        DrawFolder(p);
        break;
    case ToolIcon::SaveGame:
        // The save picture is drawn inline: a dark blue square with a white rectangle along its
        // top and a grey one near its bottom.
        p.setPen(QPen(QColor(30, 50, 90), 1));
        p.setBrush(QColor(60, 100, 170));
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 11, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7.5, 14.5, 9, 6));
        break;
    case ToolIcon::BestTimes:
        DrawStar(p);
        break;
    case ToolIcon::Screen1:
    case ToolIcon::Screen2:
        DrawMonitor(p);
        break;
    case ToolIcon::Thumbnail:
        DrawLandscape(p, QRectF(3.5, 5.5, 17, 13));
        break;
    case ToolIcon::SetMusic:
        DrawNote(p);
        break;
    case ToolIcon::SetBackground:
        DrawPalette(p);
        break;
    }
    return pixmap;
}

QIcon ToolbarIcon(ToolIcon which) {
    // The drawn fallback is painted on every call, even when the theme supplies the icon.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(ThemeName(which)), QIcon(DrawnToolIcon(which)));
    // Screen buttons come back as a single 24 x 24 pixmap carrying the badge, rather than the
    // themed icon itself.
    if (which == ToolIcon::Screen1) return QIcon(WithScreenNumber(themed, 1));
    if (which == ToolIcon::Screen2) return QIcon(WithScreenNumber(themed, 2));
    return themed;
}

} // namespace mosvik
