#include "plots/ChartAxes.h"

#include <QAbstractSeries>
#include <algorithm>

namespace {

// Keeps the axis when its range holds [low, high] and is at most twice as wide as needed;
// otherwise gives it that span with a quarter of it on each side, not below 0 for values that
// are not. A new range lays the whole
// chart out anew, which costs far more than drawing its points, so a growing series changes
// it only now and then.
void Cover(QValueAxis* axis, double low, double high) {
    const double span = high > low ? high - low : std::max(1.0, std::abs(low) / 10.0);
    const double current = axis->max() - axis->min();
    if (axis->min() <= low && axis->max() >= high && current <= 2.0 * span + 2.0 * span / 4.0) {
        return;
    }
    // Pictures, bytes, rates and PSNR are never negative; neither is their axis.
    const double from = low >= 0.0 ? std::max(0.0, low - span / 4.0) : low - span / 4.0;
    axis->setRange(from, high + span / 4.0);
    axis->applyNiceNumbers();
}

}  // namespace

ValueChart NewValueChart(const QString& title, const QString& xTitle, const QString& yTitle) {
    ValueChart c;
    c.chart = new QChart;
    c.chart->setTitle(title);
    c.chart->legend()->setAlignment(Qt::AlignBottom);
    c.x = new QValueAxis;
    c.x->setTitleText(xTitle);
    c.x->setLabelFormat("%g");
    c.y = new QValueAxis;
    c.y->setTitleText(yTitle);
    c.y->setLabelFormat("%g");
    c.chart->addAxis(c.x, Qt::AlignBottom);
    c.chart->addAxis(c.y, Qt::AlignLeft);
    return c;
}

void Attach(const ValueChart& chart, QAbstractSeries* series) {
    chart.chart->addSeries(series);
    series->attachAxis(chart.x);
    series->attachAxis(chart.y);
}

void FitAxes(const ValueChart& chart, const QList<QPointF>& points) {
    // Axes without points would read as a scale of something measured; the title says
    // instead that there is nothing yet.
    const bool shown = !points.isEmpty();
    if (chart.x->isVisible() != shown) {
        chart.x->setVisible(shown);
        chart.y->setVisible(shown);
    }
    if (!shown) {
        chart.x->setRange(0.0, 1.0);
        chart.y->setRange(0.0, 1.0);
        return;
    }
    double xLow = points.front().x();
    double xHigh = xLow;
    double yLow = points.front().y();
    double yHigh = yLow;
    for (const QPointF& p : points) {
        xLow = std::min(xLow, p.x());
        xHigh = std::max(xHigh, p.x());
        yLow = std::min(yLow, p.y());
        yHigh = std::max(yHigh, p.y());
    }
    Cover(chart.x, xLow, xHigh);
    Cover(chart.y, yLow, yHigh);
}
