/*
 * Measures a position against a range and paints it as a bar with text. SetPos is the path to the
 * screen: it stores the position, tells screen readers of a change and repaints when the bar's
 * pixel width differs from the cached barWidth_. DoneFraction feeds the bar width, the percentage
 * and the painting alike, and may fall below 0 or above 1.
 */
#include "widgets/CTextProgressCtrl.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "widgets/AccessibleControls.h"
#include "widgets/CMemDC.h"

namespace {

// Truncates towards zero into the int range; the fraction is unbounded because the
// position is not clamped.
int32_t TruncateToInt(double value) {
    // Converting a double outside the int32_t range is undefined, so the limit must come before
    // the cast.
    const double limited = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(std::trunc(limited));
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QWidget(parent),
      barColour_(palette().color(QPalette::Highlight)),
      backColour_(palette().color(QPalette::Base)),
      textColour_(palette().color(QPalette::Highlight)),
      textOverBarColour_(palette().color(QPalette::Base)) {
    // The paint covers the whole client area, so the background is never erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RegisterAccessibleControls();
}

void CTextProgressCtrl::SetRange(int32_t lower, int32_t upper) {
    lower_ = lower;
    upper_ = upper;
}

int32_t CTextProgressCtrl::SetStep(int32_t step) {
    const int32_t previous = step_;
    step_ = step;
    return previous;
}

int32_t CTextProgressCtrl::SetPos(int32_t position) {
    // Without a window the new position is dropped, not stored for later; StepIt goes through here
    // and behaves the same.
    if (!testAttribute(Qt::WA_WState_Created)) {
        return -1;
    }
    const int32_t previous = position_;
    position_ = position;
    if (QAccessible::isActive() && previous != position) {
        QAccessibleValueChangeEvent changed(this, position);
        QAccessible::updateAccessibility(&changed);
    }
    // Steps too small to move the bar cost no repaint: 200 pixels wide with range 0 to 1000,
    // positions 500 and 504 both give 100, and 506 gives 101.
    const int32_t barWidth = BarWidthFor(width());
    if (barWidth != barWidth_) {
        barWidth_ = barWidth;
        repaint();
    }
    return previous;
}

int32_t CTextProgressCtrl::StepIt() {
    // Summed in 64 bits, so a step past the int32_t limits stops at the limit instead of
    // overflowing.
    const int64_t next = int64_t{position_} + step_;
    return SetPos(static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
}

QString CTextProgressCtrl::DisplayText() const {
    if (!text_.isEmpty()) {
        return text_;
    }
    return QString::asprintf("%d%%", TruncateToInt(DoneFraction() * 100.0));
}

QSize CTextProgressCtrl::sizeHint() const {
    return QSize(160, fontMetrics().height() + 6);
}

double CTextProgressCtrl::DoneFraction() const {
    if (lower_ >= upper_) {
        return 0.0;
    }
    return (static_cast<double>(position_) - lower_) / (static_cast<double>(upper_) - lower_);
}

int32_t CTextProgressCtrl::BarWidthFor(int32_t clientWidth) const {
    return TruncateToInt(DoneFraction() * clientWidth);
}

void CTextProgressCtrl::paintEvent(QPaintEvent* event) {
    if (lower_ >= upper_) {
        return;
    }
    QPainter target(this);
    // Declared after target and so destroyed before it: the finished picture is copied while
    // target is still active.
    CMemDC memDC(target, event->rect());
    QPainter& painter = memDC.painter();
    const QRect client = rect();
    // One past the bar's last column. A client 200 wide at 25 % gives 50, so done covers columns 0
    // to 49 and rest 50 to 199; the clamp below keeps a position outside the range from painting
    // beyond the client.
    const int32_t doneRight =
        client.left() + TruncateToInt((client.right() + 1 - client.left()) * DoneFraction());
    const QRect done(
        QPoint(client.left(), client.top()),
        QPoint(std::clamp(doneRight, client.left(), client.right() + 1) - 1, client.bottom()));
    const QRect rest(QPoint(done.right() + 1, client.top()), client.bottomRight());
    painter.fillRect(done, barColour_);
    painter.fillRect(rest, backColour_);
    if (!showText_) {
        return;
    }
    const QString text = DisplayText();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // Both passes draw the same text in the same rectangle, so the glyphs line up and only the
    // colour changes at the bar's edge.
    painter.setClipRect(done);
    painter.setPen(textOverBarColour_);
    painter.drawText(client, flags, text);
    painter.setClipRect(rest);
    painter.setPen(textColour_);
    painter.drawText(client, flags, text);
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
    // Forgets the cached width, which was measured for the old size.
    barWidth_ = -1;
    QWidget::resizeEvent(event);
}
