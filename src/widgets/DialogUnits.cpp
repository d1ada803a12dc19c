/*
 * Scales layout units by two base sizes measured once from the font.
 */
#include "widgets/DialogUnits.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// The length below must match the number of letters here, as it divides their total width into an
// average.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr double kAlphabetLength = 52.0;

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    baseX_ = metrics.horizontalAdvance(kAlphabet) / kAlphabetLength;
    baseY_ = metrics.height();
}

QFont DialogUnits::DialogFont() {
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int DialogUnits::X(int units) const {
    return static_cast<int>(std::lround(units * baseX_ / 4.0));
}

int DialogUnits::Y(int units) const {
    return static_cast<int>(std::lround(units * baseY_ / 8.0));
}

// Position and size are rounded separately. With a base width of 6, X(1) + X(1) is 4 but X(2) is
// 3, so touching edges may differ by a pixel.
QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return {X(x), Y(y), X(width), Y(height)};
}

QSize DialogUnits::Size(int width, int height) const {
    return {X(width), Y(height)};
}
