#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <optional>

// Off-screen drawing for one paint: everything drawn through painter() lands in a pixmap
// the size of the target's clip box, in the target's coordinates, and is copied to the
// target in one piece when the CMemDC goes away. A printing target is drawn on directly.
class CMemDC {
public:
    CMemDC(QPainter& target, const QRect& clipBox);
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    ~CMemDC();

    QPainter& painter() { return offscreen_ ? *offscreenPainter_ : target_; }
    bool IsOffscreen() const { return offscreen_; }

private:
    QPainter& target_;
    QRect clipBox_;
    bool offscreen_;
    QPixmap bitmap_;
    std::optional<QPainter> offscreenPainter_;
};
