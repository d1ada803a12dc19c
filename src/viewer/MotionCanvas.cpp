/*
 * Paints the base canvas's picture and lays a motion overlay on top: a translucent tint for each
 * macroblock, then an arrow for each vector. SetMotion derives the arrows once, in sample units,
 * and every paint multiplies them by the scale in use. DrawOverlay serves both the widget, at its
 * zoom, and Composed, at scale 1, so a composed picture carries the same overlay as the screen.
 */
#include "viewer/MotionCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

MotionCanvas::MotionCanvas(QWidget* parent) : SequenceCanvas(parent) {}

QColor MotionCanvas::ModeColour(MotionModeClass mode) {
    switch (mode) {
        case MotionModeClass::Inter:
            return {40, 200, 60, 90};
        case MotionModeClass::FourVectors:
            return {40, 120, 255, 90};
        case MotionModeClass::Intra:
            return {230, 40, 40, 100};
        case MotionModeClass::NotCoded:
            break;
    }
    return {128, 128, 128, 40};
}

void MotionCanvas::SetMotion(PictureMotion motion) {
    motion_ = std::move(motion);
    // Built from the member, because the parameter has already been moved from.
    arrows_ = MotionArrows(motion_);
    update();
}

void MotionCanvas::SetOverlay(bool on) {
    overlay_ = on;
    update();
}

void MotionCanvas::paintEvent(QPaintEvent* event) {
    // The base call must come first: it covers the area with the picture, and its own painter has
    // ended by the time the next one opens on this widget.
    SequenceCanvas::paintEvent(event);
    if (!overlay_ || !motion_.read()) {
        return;
    }
    QPainter painter(this);
    DrawOverlay(painter, mapping().scale(), event->rect());
}

void MotionCanvas::DrawOverlay(QPainter& painter, double scale, const QRect& area) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A macroblock is 16 samples wide, so at scale 2.5 a block is 40 pixels and column 3 starts at
    // pixel 120.
    const double block = 16 * scale;
    for (int32_t row = 0; row < motion_.mbHeight; ++row) {
        for (int32_t column = 0; column < motion_.mbWidth; ++column) {
            const QRectF cell(column * block, row * block, block, block);
            if (!cell.intersects(area)) {
                continue;
            }
            const MacroblockMotion& mb =
                motion_
                    .macroblocks[static_cast<size_t>(row) * static_cast<size_t>(motion_.mbWidth) +
                                 static_cast<size_t>(column)];
            painter.fillRect(cell, ModeColour(ClassOfMode(mb.mode)));
        }
    }
    // Arrows keep a readable head whatever the zoom, and never outgrow their vector.
    const double head = std::clamp(scale * 2.5, 2.5, 10.0);
    QPen pen(QColor(255, 240, 0), std::clamp(scale * 0.6, 1.0, 3.0));
    painter.setPen(pen);
    // Arrows are picked by their start point alone, so the area is widened by 64 samples on each
    // side to keep those that start outside and reach in.
    const QRectF visible = QRectF(area).adjusted(-64 * scale, -64 * scale, 64 * scale, 64 * scale);
    for (const MotionArrow& arrow : arrows_) {
        const QPointF from(arrow.x * scale, arrow.y * scale);
        const QPointF to((arrow.x + arrow.dx) * scale, (arrow.y + arrow.dy) * scale);
        if (!visible.contains(from)) {
            continue;
        }
        painter.drawLine(from, to);
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        // Leaves a vector under one pixel without a head and keeps the divisions below away from
        // zero.
        if (length < 1) {
            continue;
        }
        // At scale 4 the head is 10 pixels, but an arrow 6 pixels long gets one of 3.
        const double size = std::min(head, length * 0.5);
        const QPointF unit((to.x() - from.x()) / length, (to.y() - from.y()) / length);
        const QPointF normal(-unit.y(), unit.x());
        const QPointF base = to - unit * size;
        painter.drawLine(to, base + normal * (size * 0.5));
        painter.drawLine(to, base - normal * (size * 0.5));
    }
}

QImage MotionCanvas::Composed() const {
    if (image().isNull()) {
        return {};
    }
    // Painting goes into a converted copy, so the canvas's own picture stays without the overlay.
    QImage composed = image().convertToFormat(QImage::Format_RGB32);
    if (overlay_ && motion_.read()) {
        QPainter painter(&composed);
        DrawOverlay(painter, 1.0, composed.rect());
    }
    return composed;
}
