/*
 * Draws the visible part of a zoomed picture with its grids, and turns mouse and wheel events into
 * signals. Painting and hovering both go through a ViewMapping built afresh from the current zoom
 * and picture size, so they agree on which sample lies where. A paint lays down the picture first,
 * then the sample grid with its values, then the macroblock grid. The Y plane is held only as a
 * pointer, so its owner must keep it alive until SetPicture passes another one or null.
 */
#include "viewer/SequenceCanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "viewer/NearestScaling.h"

namespace {

// Copies label into layer with its top-left corner at at, leaving out what falls outside.
void CopyLabel(const QImage& label, QPoint at, QImage& layer) {
    // Only the overlap is copied. A label 20 pixels wide placed at x = -5 has its overlap start at
    // 0, so copying begins at its own column 5. Without an overlap the rectangle is empty and the
    // loop runs no row.
    const QRect placed = QRect(at, label.size()).intersected(layer.rect());
    const auto bytes = static_cast<size_t>(placed.width()) * sizeof(QRgb);
    for (int row = placed.top(); row <= placed.bottom(); ++row) {
        const auto* source = reinterpret_cast<const QRgb*>(label.constScanLine(row - at.y()));
        auto* target = reinterpret_cast<QRgb*>(layer.scanLine(row));
        // Pixels are replaced, not blended, which relies on label and layer sharing one format of
        // 4 bytes a pixel.
        std::memcpy(target + placed.left(), source + (placed.left() - at.x()), bytes);
    }
}

}  // namespace

SequenceCanvas::SequenceCanvas(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
    setAccessibleName("Picture");
    setFocusPolicy(Qt::NoFocus);
}

void SequenceCanvas::SetPicture(QImage image, const std::vector<uint8_t>* luma) {
    const bool resized = image.size() != image_.size();
    image_ = std::move(image);
    luma_ = luma;
    // During playback the size normally stays the same, so a new picture costs a repaint but no
    // new layout.
    if (resized) {
        resize(sizeHint());
    }
    update();
}

void SequenceCanvas::SetZoom(double percent) {
    zoom_ = percent;
    resize(sizeHint());
    // Asked for explicitly, because a resize to an unchanged size triggers no paint.
    update();
}

void SequenceCanvas::SetMacroblockGrid(bool on) {
    macroblockGrid_ = on;
    update();
}

ViewMapping SequenceCanvas::mapping() const {
    return ViewMapping(zoom_, image_.width(), image_.height());
}

QSize SequenceCanvas::sizeHint() const {
    const ViewMapping map = mapping();
    return QSize(map.canvasWidth(), map.canvasHeight());
}

void SequenceCanvas::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) {
        return;
    }
    const ViewMapping map = mapping();
    // Only the samples under the exposed area are drawn: at high zoom the whole picture
    // would be hundreds of millions of pixels.
    const QRect area = event->rect().intersected(rect());
    if (area.isEmpty()) {
        return;
    }
    // The four indexes are inclusive and clamped into the picture, since they later address the Y
    // plane directly.
    const int32_t firstX = std::clamp(map.SampleIndex(area.left()), 0, image_.width() - 1);
    const int32_t firstY = std::clamp(map.SampleIndex(area.top()), 0, image_.height() - 1);
    const int32_t lastX = std::clamp(map.SampleIndex(area.right()), 0, image_.width() - 1);
    const int32_t lastY = std::clamp(map.SampleIndex(area.bottom()), 0, image_.height() - 1);
    QPainter painter(this);
    if (zoom_ < 100) {
        // Below 100 % samples are merged anyway; smoothing shows them fairly.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.scale(map.scale(), map.scale());
        painter.drawImage(QPointF(firstX, firstY), image_,
                          QRectF(QPointF(firstX, firstY), QPointF(lastX + 1, lastY + 1)));
        // The grids below are placed in widget pixels, so the sample scale must not stay on the
        // painter.
        painter.resetTransform();
    } else {
        painter.drawImage(area.topLeft(), ScaledPart(image_, map, area));
    }
    if (zoom_ >= kGridZoom) {
        DrawSampleGrid(painter, area, firstX, firstY, lastX, lastY);
    }
    if (macroblockGrid_) {
        DrawMacroblockGrid(painter, area);
    }
}

void SequenceCanvas::DrawSampleGrid(QPainter& painter, const QRect& area, int32_t firstX,
                                    int32_t firstY, int32_t lastX, int32_t lastY) const {
    const ViewMapping map = mapping();
    // Values and lines go into one layer that is drawn once: tens of thousands of small
    // drawing calls would cost more than the picture's period.
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const int32_t width = image_.width();
    // Below, three digits in a cell would be too small to read.
    if (zoom_ >= kValuesZoom && luma_ != nullptr &&
        luma_->size() >= static_cast<size_t>(width) * static_cast<size_t>(image_.height())) {
        for (int32_t y = firstY; y <= lastY; ++y) {
            for (int32_t x = firstX; x <= lastX; ++x) {
                const uint8_t value = (*luma_)[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                               static_cast<size_t>(x)];
                // The corners are inclusive, hence the -1: with edges at 32 and 48 the cell covers
                // pixels 32 to 47, and the next cell begins at 48.
                const QRect cell(QPoint(map.Edge(x), map.Edge(y)),
                                 QPoint(map.Edge(x + 1) - 1, map.Edge(y + 1) - 1));
                // A cell cut by the exposed area's left or top side gets a negative position here,
                // which CopyLabel clips.
                CopyLabel(ValueLabels(cell)[value], cell.topLeft() - area.topLeft(), layer);
            }
        }
    }
    // The layer's format stores colours multiplied by their alpha, so grey 128 at alpha 160 is
    // kept as 80.
    const QRgb line = qPremultiply(qRgba(128, 128, 128, 160));
    // Runs one past the last sample to include that cell's far edge. Lines come after the values
    // and overwrite the pixels they share with them.
    for (int32_t x = firstX; x <= lastX + 1; ++x) {
        const int column = map.Edge(x) - area.left();
        // The column test sits in the loop condition, so an edge outside the layer draws nothing.
        for (int row = 0; column >= 0 && column < layer.width() && row < layer.height(); ++row) {
            reinterpret_cast<QRgb*>(layer.scanLine(row))[column] = line;
        }
    }
    for (int32_t y = firstY; y <= lastY + 1; ++y) {
        const int row = map.Edge(y) - area.top();
        if (row >= 0 && row < layer.height()) {
            std::fill_n(reinterpret_cast<QRgb*>(layer.scanLine(row)), layer.width(), line);
        }
    }
    painter.drawImage(area.topLeft(), layer);
}

const std::vector<QImage>& SequenceCanvas::ValueLabels(const QRect& cell) const {
    // The cell size is the cache key. The returned reference holds its labels until a call with
    // another size rebuilds all 256, so use it at once, as DrawSampleGrid does.
    if (cell.size() == valueLabelSize_ && valueLabels_.size() == 256) {
        return valueLabels_;
    }
    valueLabelSize_ = cell.size();
    valueLabels_.assign(256, QImage());
    QFont font = this->font();
    // Three digits fill about the cell's width.
    font.setPixelSize(std::max(4, static_cast<int>(cell.width() * 0.35)));
    for (int value = 0; value < 256; ++value) {
        QImage label(cell.size(), QImage::Format_ARGB32_Premultiplied);
        label.fill(Qt::transparent);
        QPainter text(&label);
        text.setFont(font);
        // Dark text on bright samples and the other way round.
        text.setPen(value >= 128 ? Qt::black : Qt::white);
        text.drawText(label.rect(), Qt::AlignCenter, QString::number(value));
        valueLabels_[static_cast<size_t>(value)] = std::move(label);
    }
    return valueLabels_;
}

void SequenceCanvas::DrawMacroblockGrid(QPainter& painter, const QRect& area) const {
    const ViewMapping map = mapping();
    painter.setPen(QColor(255, 255, 0, 200));
    // The bound includes the picture's far edge when the width is a multiple of 16: width 176
    // gives edges 0 to 176, while width 180 also ends at 176 and leaves a partial block open.
    for (int32_t x = 0; x <= image_.width(); x += kMacroblock) {
        const int32_t edge = map.Edge(x);
        if (edge >= area.left() && edge <= area.right() + 1) {
            painter.drawLine(edge, area.top(), edge, area.bottom());
        }
    }
    for (int32_t y = 0; y <= image_.height(); y += kMacroblock) {
        const int32_t edge = map.Edge(y);
        if (edge >= area.top() && edge <= area.bottom() + 1) {
            painter.drawLine(area.left(), edge, area.right(), edge);
        }
    }
}

void SequenceCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Kept in screen coordinates because zooming or scrolling moves the canvas under a resting
    // mouse. SampleUnderMouse maps the point back to wherever the canvas is by then.
    mouseOnScreen_ = event->globalPosition();
    emit SampleHovered(mapping().SampleAt(at.x(), at.y()));
    QWidget::mouseMoveEvent(event);
}

std::optional<ViewMapping::Sample> SequenceCanvas::SampleUnderMouse() const {
    if (!mouseOnScreen_) {
        return std::nullopt;
    }
    const QPoint at = mapFromGlobal(*mouseOnScreen_).toPoint();
    // The canvas may have shrunk or scrolled away from the point since the last move.
    if (!rect().contains(at)) {
        return std::nullopt;
    }
    return mapping().SampleAt(at.x(), at.y());
}

void SequenceCanvas::leaveEvent(QEvent* event) {
    // Cleared before the signal, so that a receiver asking SampleUnderMouse gets none as well.
    mouseOnScreen_.reset();
    emit SampleHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void SequenceCanvas::wheelEvent(QWheelEvent* event) {
    // A notch is 120; touchpads send smaller parts of one, which add up.
    wheelRemainder_ += event->angleDelta().y();
    // Three turns of 50 add up to 150: one step, with 30 carried over. Division truncates toward
    // zero and the remainder keeps its sign, so -150 gives -1 and -30 in the same way.
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (steps != 0) {
        emit WheelTurned(steps, event->modifiers().testFlag(Qt::ControlModifier),
                         event->position().toPoint());
    }
    // Accepted even when no step is complete, so the event does not travel on to a parent that
    // would scroll by it.
    event->accept();
}
