/*
 * Draws one bar per picture across the widget's full width and turns a mouse press into the number
 * of the picture under it. A bar's index in the vector is its picture number throughout. SetBars
 * finds the largest byte count, which paintEvent scales the heights by. A press only emits
 * PictureChosen; the mark moves when SetCurrent is called.
 */
#include "viewer/StreamTimeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

StreamTimeline::StreamTimeline(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Picture timeline");
    setAccessibleDescription("Coded bytes of every picture; click a bar to go to its picture");
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor StreamTimeline::TypeColour(VopType type) {
    switch (type) {
        case VopType::I:
            return {220, 50, 50};
        case VopType::P:
            return {50, 120, 230};
        case VopType::B:
            return {60, 170, 70};
        case VopType::S:
            return {200, 140, 20};
        case VopType::N:
            break;
    }
    return {140, 140, 140};
}

void StreamTimeline::SetBars(std::vector<Bar> bars) {
    bars_ = std::move(bars);
    // Starting at 1 keeps the division in paintEvent valid even when every bar has 0 bytes.
    largest_ = 1;
    for (const Bar& bar : bars_) {
        largest_ = std::max(largest_, bar.bytes);
    }
    update();
}

void StreamTimeline::SetCurrent(int32_t picture) {
    // Not checked against the bars: a number without a bar simply marks nothing.
    current_ = picture;
    update();
}

int32_t StreamTimeline::PictureAt(int x) const {
    if (bars_.empty() || width() <= 0 || x < 0 || x >= width()) {
        return -1;
    }
    // With 100 bars on 400 pixels, x = 399 gives 99. As x is below the width, the result stays
    // below the bar count; the product is taken in 64 bits so that it cannot overflow.
    return static_cast<int32_t>(int64_t{x} * static_cast<int64_t>(bars_.size()) / width());
}

QSize StreamTimeline::sizeHint() const {
    return {400, 48};
}

QSize StreamTimeline::minimumSizeHint() const {
    return {60, 48};
}

void StreamTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(30, 30, 30));
    if (bars_.empty()) {
        return;
    }
    // Kept fractional so that the bars fill the width. With 800 bars on 400 pixels the step is
    // 0.5, and two neighbours share a column, the later painted over the earlier.
    const double step = static_cast<double>(width()) / static_cast<double>(bars_.size());
    const int floor = height() - 2;
    for (size_t k = 0; k < bars_.size(); ++k) {
        const Bar& bar = bars_[k];
        const int left = static_cast<int>(static_cast<double>(k) * step);
        // From a step of 3 pixels on, one is left as a gap: at step 4, bar 2 covers pixels 8 to
        // 10. A bar is at least one pixel wide.
        const int right = std::max(
            left + 1, static_cast<int>(static_cast<double>(k + 1) * step) - (step >= 3 ? 1 : 0));
        // At height 48 the largest bar is 42 pixels tall and one of half its bytes 21; the
        // smallest still shows 1.
        const int tall = std::max(1, static_cast<int>(bar.bytes * (floor - 4) / largest_));
        const QRect shape(left, floor - tall, right - left, tall);
        if (bar.known) {
            painter.fillRect(shape, TypeColour(bar.type));
        } else {
            painter.fillRect(shape, QBrush(QColor(240, 240, 240), Qt::BDiagPattern));
        }
        if (static_cast<int32_t>(k) == current_) {
            painter.setPen(QPen(Qt::white, 2));
            // The frame spans nearly the full height, so the current picture is easy to find even
            // when its bar is tiny.
            painter.drawRect(QRect(left, 1, right - left, floor).adjusted(0, 0, -1, 0));
        }
    }
}

void StreamTimeline::mousePressEvent(QMouseEvent* event) {
    const int32_t picture = PictureAt(static_cast<int>(event->position().x()));
    if (picture >= 0) {
        emit PictureChosen(picture);
    }
}
