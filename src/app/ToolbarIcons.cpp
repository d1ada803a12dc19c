/*
 * Draws the toolbar pictures and the application icon in code, so no image files are loaded for
 * them. ForCommand picks a drawing routine by command; each routine starts from a transparent
 * pixmap and paints with fixed pixel coordinates. Triangle and Bar share the same vertical span,
 * which keeps the transport symbols level with each other.
 */
#include "app/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include "viewer/CommandIds.h"

namespace {

constexpr int kSize = 16;
const QColor kInk(32, 32, 32);
const QColor kFolder(224, 176, 48);
const QColor kPlayGreen(24, 140, 48);

QPixmap Blank(int size = kSize) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it has to be cleared before drawing; what stays
    // unpainted shows the toolbar through.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Fills the span from left to right, with the tip at mid-height, y = 8, between base corners at y
// = 3 and 13. Brush and pen are left changed for later drawing.
void Triangle(QPainter& painter, int left, int right, bool pointsRight, const QColor& colour) {
    const int tip = pointsRight ? right : left;
    const int base = pointsRight ? left : right;
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygon({QPoint(base, 3), QPoint(tip, 8), QPoint(base, 13)}));
}

void Bar(QPainter& painter, int x, const QColor& colour) {
    // Eleven rows from y = 3 end at y = 13, level with the triangles' base.
    painter.fillRect(QRect(x, 3, 2, 11), colour);
}

// An open folder with a small badge that tells the three open commands apart.
QPixmap OpenFolder(const QColor& badge, const QString& letter) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setPen(kInk);
    painter.setBrush(kFolder);
    painter.drawRect(1, 4, 11, 9);
    painter.drawRect(1, 3, 4, 1);
    // Painted after the folder, so the badge covers its lower right corner. It spans pixels 7 to
    // 15, reaching the edge of the 16-pixel icon.
    painter.fillRect(QRect(7, 7, 9, 9), badge);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The size is set in pixels, not points, so the letter fits the nine-pixel badge whatever the
    // screen's resolution.
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(7, 7, 9, 9), Qt::AlignCenter, letter);
    return pixmap;
}

QPixmap Transport(int command) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (command) {
        case Command::kRewind:
            // The bar fills columns 1 and 2, the first triangle runs from 3 to 9 and the second
            // from 9 to 15, so the parts touch without overlapping.
            Bar(painter, 1, kInk);
            Triangle(painter, 3, 9, false, kInk);
            Triangle(painter, 9, 15, false, kInk);
            break;
        case Command::kJogBackward:
            Triangle(painter, 3, 11, false, kInk);
            Bar(painter, 12, kInk);
            break;
        case Command::kPause:
            painter.fillRect(QRect(4, 3, 3, 11), kInk);
            painter.fillRect(QRect(9, 3, 3, 11), kInk);
            break;
        case Command::kJogForward:
            Bar(painter, 2, kInk);
            Triangle(painter, 5, 13, true, kInk);
            break;
        // ForCommand sends five commands here and four have their own case, so this one draws
        // Play, the only symbol in green.
        default:
            Triangle(painter, 4, 13, true, kPlayGreen);
            break;
    }
    return pixmap;
}

// Two frames with an arrow between them: a source turned into a result.
QPixmap Processing() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setPen(kInk);
    painter.setBrush(QColor(90, 140, 220));
    painter.drawRect(0, 1, 6, 6);
    painter.setBrush(QColor(220, 90, 60));
    painter.drawRect(9, 9, 6, 6);
    painter.setPen(QPen(kInk, 1.5));
    // Turned on only now, so the two frames keep crisp edges while the arrow's slanted strokes are
    // smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(QPointF(4.5, 9.5), QPointF(4.5, 12.5));
    painter.drawLine(QPointF(4.5, 12.5), QPointF(7.5, 12.5));
    painter.drawLine(QPointF(6.0, 11.0), QPointF(7.5, 12.5));
    painter.drawLine(QPointF(6.0, 14.0), QPointF(7.5, 12.5));
    return pixmap;
}

QPixmap Help(int size = kSize) {
    QPixmap pixmap = Blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 100, 200));
    painter.setPen(Qt::NoPen);
    // The half-pixel inset keeps the smoothed rim inside the pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Multiplying first matters in integer arithmetic: 16 * 3 / 4 is 12, whereas 3 / 4 alone would
    // be 0.
    font.setPixelSize(size * 3 / 4);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "?");
    return pixmap;
}

}  // namespace

QIcon ToolbarIcons::ForCommand(int command) {
    switch (command) {
        case Command::kOpenImage:
            return QIcon(OpenFolder(QColor(60, 150, 60), "I"));
        case Command::kOpenSequence:
            return QIcon(OpenFolder(QColor(40, 90, 190), "S"));
        case Command::kOpenMpeg4Stream:
            return QIcon(OpenFolder(QColor(170, 50, 50), "4"));
        case Command::kRewind:
        case Command::kJogBackward:
        case Command::kPause:
        case Command::kJogForward:
        case Command::kPlay:
            return QIcon(Transport(command));
        case Command::kMultiMediaProcessing:
            return QIcon(Processing());
        case Command::kAppAbout:
            return QIcon(Help());
        default:
            // A command without a picture gets a null icon.
            return QIcon();
    }
}

QIcon ToolbarIcons::Application() {
    QPixmap pixmap = Blank(32);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(QColor(40, 60, 110));
    painter.drawRoundedRect(QRectF(1.5, 5.5, 29, 21), 3, 3);
    // A film strip's perforations over a tiny picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Four holes in each row, at x = 4, 10, 16 and 22; the next step, 28, ends the loop.
    for (int x = 4; x < 28; x += 6) {
        painter.drawRect(x, 7, 3, 2);
        painter.drawRect(x, 23, 3, 2);
    }
    painter.setBrush(QColor(230, 180, 60));
    painter.drawRect(5, 11, 22, 10);
    painter.setBrush(QColor(60, 160, 80));
    // The hill's base lies at y = 21, the lower edge of the picture, which starts at 11 and is 10
    // high.
    painter.drawPolygon(QPolygon({QPoint(5, 21), QPoint(13, 14), QPoint(19, 21)}));
    return QIcon(pixmap);
}
