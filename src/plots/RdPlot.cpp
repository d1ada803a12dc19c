/*
 * Draws one line per rate-distortion curve and lists the Bjontegaard deltas beside the chart, with
 * the reasons for missing ones below the table. Each Show rebuilds the contents from its rows:
 * series first, then axes, table and notes. The drawing filters its points, while the deltas are
 * computed from the curves as CurvesOf gives them.
 */
#include "plots/RdPlot.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "workbench/FormatText.h"

namespace {

// A figure without a value reads "n/a"; Show puts the reason for it into notes_.
QString FigureText(const BdFigure& figure, const char* format) {
    return figure.value ? QString::fromStdString(FormatText(format, *figure.value))
                        : QString("n/a");
}

// GoP 8 with pattern "IBBP" becomes "GoP 8 IBBP"; with an empty pattern it becomes "GoP 8 (codec's
// choice)".
QString CurveName(const RdCurve& curve) {
    return QString("GoP %1 %2")
        .arg(curve.gop)
        .arg(curve.pattern.empty() ? QString("(codec's choice)")
                                   : QString::fromStdString(curve.pattern));
}

}  // namespace

RdPlot::RdPlot(QWidget* parent)
    : QWidget(parent),
      chart_(NewValueChart("Rate-distortion curves", "Rate (kbps)", "PSNR Y (dB)")),
      table_(new QTableWidget(0, 4)),
      notes_(new QLabel) {
    auto* view = new QChartView(chart_.chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName("Rate-distortion curves");
    view->setMinimumSize(320, 300);
    table_->setHorizontalHeaderLabels({"GoP", "Pattern", "BD-rate", "BD-PSNR"});
    table_->setAccessibleName("Bjontegaard deltas against GoP 1");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumWidth(240);
    notes_->setAccessibleName("Why a delta is missing");
    notes_->setWordWrap(true);
    notes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* side = new QVBoxLayout;
    side->addWidget(table_, 2);
    side->addWidget(notes_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 3 and 2 give the chart about 600 of 1000 pixels. Adding side to this
    // layout also makes this widget the parent of table_ and notes_, which were created without
    // one.
    layout->addWidget(view, 3);
    layout->addLayout(side, 2);
    Show({});
}

void RdPlot::Show(const std::vector<RdRow>& rows) {
    // This deletes the old series but leaves the axes on the chart, so Attach can tie the new
    // series to them.
    chart_.chart->removeAllSeries();
    QList<QPointF> all;
    for (const RdCurve& curve : CurvesOf(rows)) {
        std::vector<RdPoint> points = curve.points;
        std::sort(points.begin(), points.end(),
                  [](const RdPoint& a, const RdPoint& b) { return a.rateKbps < b.rateKbps; });
        auto* series = new QLineSeries;
        series->setName(CurveName(curve));
        // A curve with a single point has no line to draw; its marker is what makes it visible.
        series->setPointsVisible(true);
        for (const RdPoint& p : points) {
            // An infinite or NaN value would spoil the range that FitAxes takes from all. A curve
            // that loses all its points here is still attached, so its name stays in the legend.
            if (std::isfinite(p.rateKbps) && std::isfinite(p.psnrDb)) {
                series->append(p.rateKbps, p.psnrDb);
                all.append({p.rateKbps, p.psnrDb});
            }
        }
        Attach(chart_, series);
    }
    FitAxes(chart_, all);
    // A run's rate and PSNR are measured only with the job's average switches on.
    const QString unmeasured =
        !rows.empty() && all.isEmpty()
            ? QString(
                  "No run measured its rate and PSNR: tick \"Average PSNR Info.\" and "
                  "\"Average Bit Rate\" in the encoder's options. ")
            : QString();

    const std::vector<BdRow> deltas = BdAgainstFirst(CurvesOf(rows));
    // Rows beyond the new count are dropped, and setItem below replaces what the other cells held,
    // so nothing from an earlier call remains.
    table_->setRowCount(static_cast<int>(deltas.size()));
    QStringList notes;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const BdRow& d = deltas[static_cast<size_t>(r)];
        for (const BdFigure* figure : {&d.rate, &d.psnr}) {
            const QString why = QString::fromStdString(figure->notComputable);
            const QString note = QString("GoP %1: %2").arg(d.gop).arg(why);
            // If both figures of GoP 8 fail for the same reason, the note appears once; so it does
            // for two patterns of the same GoP.
            if (!why.isEmpty() && !notes.contains(note)) {
                notes << note;
            }
        }
        const QString cells[] = {QString::number(d.gop), QString::fromStdString(d.pattern),
                                 FigureText(d.rate, "%+.2f %%"), FigureText(d.psnr, "%+.3f dB")};
        for (int c = 0; c < 4; ++c) {
            table_->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    table_->resizeColumnsToContents();
    // The hint about unmeasured runs comes first, then one of three texts: no deltas at all,
    // nothing to explain, or the collected reasons.
    notes_->setText(unmeasured + (deltas.empty()
                                      ? QString("Bjontegaard deltas need a second GOP structure.")
                                  : notes.isEmpty() ? QString()
                                                    : "Not computable: " + notes.join("; ")));
}
