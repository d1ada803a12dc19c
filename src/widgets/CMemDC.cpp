/*
 * Redirects one paint into a pixmap and copies it to the target on destruction, so the target's
 * painter must outlive this object and still be active then.
 */
#include "widgets/CMemDC.h"

#include <QPaintDevice>

namespace {

bool IsPrinting(const QPainter& painter) {
    return painter.device() != nullptr && painter.device()->devType() == QInternal::Printer;
}

}  // namespace

CMemDC::CMemDC(QPainter& target, const QRect& clipBox)
    : target_(target), clipBox_(clipBox), offscreen_(!IsPrinting(target) && !clipBox.isEmpty()) {
    if (!offscreen_) {
        return;
    }
    const qreal ratio = target_.device()->devicePixelRatioF();
    bitmap_ = QPixmap(clipBox_.size() * ratio);
    bitmap_.setDevicePixelRatio(ratio);
    offscreenPainter_.emplace(&bitmap_);
    offscreenPainter_->setFont(target_.font());
    // With a clip box at (40, 10), target point (45, 12) lands on pixmap point (5, 2).
    offscreenPainter_->translate(-clipBox_.topLeft());
}

CMemDC::~CMemDC() {
    if (!offscreen_) {
        return;
    }
    // Painting on the pixmap must end before it is drawn.
    offscreenPainter_.reset();
    target_.drawPixmap(clipBox_.topLeft(), bitmap_);
}
