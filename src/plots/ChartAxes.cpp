#include "plots/ChartAxes.h"

#include <QAbstractSeries>
#include <algorithm>

namespace {

// The span of values with a twentieth of it on each side, so no point sits on the frame.
std::pair<double, double> PaddedSpan(double low, double high) {
    const double margin = high > low ? (high - low) / 20.0 : std::max(1.0, std::abs(low) / 20.0);
    return {low - margin, high + margin};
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
    if (points.isEmpty()) {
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
    const auto [x0, x1] = PaddedSpan(xLow, xHigh);
    const auto [y0, y1] = PaddedSpan(yLow, yHigh);
    chart.x->setRange(x0, x1);
    chart.y->setRange(y0, y1);
    chart.x->applyNiceNumbers();
    chart.y->applyNiceNumbers();
}
