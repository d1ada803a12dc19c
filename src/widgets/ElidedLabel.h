#pragma once

#include <QLabel>

// A one-line label that never takes more room than it is given: in a narrow window its text
// ends in "..." instead of wrapping onto more lines or widening the window. The whole text
// stays its text, so its tooltip and screen readers give all of it.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // What the label shows at its width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
