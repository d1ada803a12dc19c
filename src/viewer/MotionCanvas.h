#pragma once

#include <QColor>
#include <vector>

#include "streamview/PictureMotion.h"
#include "viewer/SequenceCanvas.h"

// A sequence canvas that can draw a picture's coded motion over it: every macroblock tinted
// by its mode and every vector as an arrow from its block's centre, placed by the canvas's
// own mapping so that they stay on their samples at every zoom.
class MotionCanvas : public SequenceCanvas {
    Q_OBJECT

public:
    explicit MotionCanvas(QWidget* parent = nullptr);

    // The motion to draw; an unread motion draws nothing.
    void SetMotion(PictureMotion motion);
    void SetOverlay(bool on);
    bool overlay() const { return overlay_; }
    const PictureMotion& motion() const { return motion_; }

    // The tint of each mode, shared with the legend.
    static QColor ModeColour(MotionModeClass mode);

    // The whole picture at 100 % with the overlay as shown.
    QImage Composed() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawOverlay(QPainter& painter, double scale, const QRect& area) const;

    PictureMotion motion_;
    std::vector<MotionArrow> arrows_;
    bool overlay_ = false;
};
