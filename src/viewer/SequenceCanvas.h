#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/ViewMapping.h"

// The picture of a sequence view at its zoom: nearest-neighbour above 100 % so that
// samples stay squares, smoothed below. From kGridZoom on, the sample grid is drawn over it,
// and from kValuesZoom on, where three digits fit a cell in a readable size, each sample's Y
// value too; a macroblock grid may be switched on at any zoom.
// It reports the sample under the mouse and passes wheel turns on; it holds no sequence
// logic of its own.
class SequenceCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGridZoom = 800;
    static constexpr double kValuesZoom = 1600;
    static constexpr int32_t kMacroblock = 16;

    explicit SequenceCanvas(QWidget* parent = nullptr);

    // The picture to show and the Y plane whose values the grid shows (null for none).
    void SetPicture(QImage image, const std::vector<uint8_t>* luma);
    void SetZoom(double percent);
    double zoom() const { return zoom_; }
    void SetMacroblockGrid(bool on);
    bool macroblockGrid() const { return macroblockGrid_; }
    ViewMapping mapping() const;
    // The sample under the mouse where it last moved over the canvas, by the current
    // mapping: after a zoom without a mouse move that is another sample. None once the mouse
    // has left.
    std::optional<ViewMapping::Sample> SampleUnderMouse() const;
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

signals:
    // The sample under the mouse, or none when it left the picture.
    void SampleHovered(std::optional<ViewMapping::Sample> sample);
    // A wheel turn: steps forward (negative) or back, with Ctrl held or not, at pos.
    void WheelTurned(int steps, bool control, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawSampleGrid(QPainter& painter, const QRect& area, int32_t firstX, int32_t firstY,
                        int32_t lastX, int32_t lastY) const;
    void DrawMacroblockGrid(QPainter& painter, const QRect& area) const;

    // The 256 values drawn into cells of the current size, made once per size: drawing
    // each cell's text anew costs more than a picture's period at 1600 %.
    const std::vector<QImage>& ValueLabels(const QRect& cell) const;

    QImage image_;
    const std::vector<uint8_t>* luma_ = nullptr;
    mutable std::vector<QImage> valueLabels_;
    mutable QSize valueLabelSize_;
    double zoom_ = 100;
    bool macroblockGrid_ = false;
    int wheelRemainder_ = 0;
    // Where the mouse last moved over the canvas, on the screen; none once it left.
    std::optional<QPointF> mouseOnScreen_;
};
