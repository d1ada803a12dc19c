#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>

// A progress bar that paints its own bar and a centred percentage; the part of the text
// over the bar is drawn in the inverse colours. The position is not clamped to the range.
class CTextProgressCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int32_t lower, int32_t upper);
    int32_t SetStep(int32_t step);
    // The previous position, or -1 while the control has no window yet.
    int32_t SetPos(int32_t position);
    int32_t StepIt();
    int32_t GetPos() const { return position_; }
    int32_t lower() const { return lower_; }
    int32_t upper() const { return upper_; }

    void SetBarColour(const QColor& colour) { barColour_ = colour; }
    void SetBackColour(const QColor& colour) { backColour_ = colour; }
    void SetTextColour(const QColor& colour) { textColour_ = colour; }
    void SetTextOverBarColour(const QColor& colour) { textOverBarColour_ = colour; }

    // What the control shows over the bar: the text member, else the percentage.
    QString DisplayText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Done fraction of the range; 0 for an empty or reversed range.
    double DoneFraction() const;
    int32_t BarWidthFor(int32_t clientWidth) const;

    int32_t position_ = 0;
    int32_t step_ = 1;
    int32_t upper_ = 100;
    int32_t lower_ = 0;
    QString text_;
    bool showText_ = true;
    int32_t barWidth_ = -1;
    QColor barColour_;
    QColor backColour_;
    QColor textColour_;
    QColor textOverBarColour_;
};
