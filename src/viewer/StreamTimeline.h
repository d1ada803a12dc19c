#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "codec/motion/StreamHeaders.h"

// The coded bytes of every picture of a stream as bars in display order, coloured by coding
// type (I, P, B, S, N), with the current picture marked; a click on a bar chooses its
// picture. Holds nothing but what it draws.
class StreamTimeline : public QWidget {
    Q_OBJECT

public:
    struct Bar {
        int64_t bytes = 0;
        VopType type = VopType::I;
        // Whether the picture's VOP header was read; others are drawn hatched.
        bool known = true;
    };

    explicit StreamTimeline(QWidget* parent = nullptr);

    void SetBars(std::vector<Bar> bars);
    void SetCurrent(int32_t picture);
    int32_t current() const { return current_; }
    // The picture whose bar lies under x, or -1.
    int32_t PictureAt(int x) const;

    static QColor TypeColour(VopType type);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void PictureChosen(int32_t picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<Bar> bars_;
    int64_t largest_ = 1;
    int32_t current_ = 0;
};
