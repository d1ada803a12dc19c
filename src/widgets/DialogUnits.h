#pragma once

#include <QFont>
#include <QRect>

// Converts the dialog units in which forms and dialogs are laid out into pixels of a
// font: a quarter of the font's average character width across, an eighth of its
// character height down, so a layout keeps its proportions at any font size.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The font every form and dialog is laid out in: "MS Sans Serif" 8 point, with the
    // platform's sans-serif standing in where that face is missing.
    static QFont DialogFont();

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    double baseX_;
    double baseY_;
};
