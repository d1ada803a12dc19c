#pragma once

#include <QChart>
#include <QList>
#include <QPointF>
#include <QString>
#include <QValueAxis>

// A chart with one value axis at the bottom and one at the left, titled, with its legend at
// the bottom; series attached with Attach share them.
struct ValueChart {
    QChart* chart = nullptr;
    QValueAxis* x = nullptr;
    QValueAxis* y = nullptr;
};

ValueChart NewValueChart(const QString& title, const QString& xTitle, const QString& yTitle);
void Attach(const ValueChart& chart, QAbstractSeries* series);
// Makes both axes span the points, with room to grow; without points the axes are hidden.
void FitAxes(const ValueChart& chart, const QList<QPointF>& points);
