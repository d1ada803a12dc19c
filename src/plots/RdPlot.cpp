/*
 * Shows a campaign's results as rate-distortion curves, with a table of Bjontegaard deltas and a
 * line of notes below. Show rebuilds everything from the rows it is given: it drops the old
 * series, draws a line per curve, adds stopped runs as loose markers, then fills the table and
 * explains missing figures. The points drawn are also collected in one list, which sets the axes
 * and tells whether anything was measured at all.
 */
#include "plots/RdPlot.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "workbench/FormatText.h"

namespace {

QString FigureText(const BdFigure& figure, const char* format) {
    return figure.value ? QString::fromStdString(FormatText(format, *figure.value))
                        : QString("n/a");
}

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
    // The table goes under the curves, where it has the pane's whole width for its columns.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 3);
    layout->addWidget(table_, 1);
    layout->addWidget(notes_);
    Show({});
}

void RdPlot::Show(const std::vector<RdRow>& rows) {
    // The chart owns its series and deletes them here, so no pointer to a series may be kept from
    // one call to the next.
    chart_.chart->removeAllSeries();
    QList<QPointF> all;
    for (const RdCurve& curve : CurvesOf(rows)) {
        std::vector<RdPoint> points = curve.points;
        std::sort(points.begin(), points.end(),
                  [](const RdPoint& a, const RdPoint& b) { return a.rateKbps < b.rateKbps; });
        auto* series = new QLineSeries;
        series->setName(CurveName(curve));
        series->setPointsVisible(true);
        for (const RdPoint& p : points) {
            // A point lacking either figure is left out of the line and of the list for the axes
            // alike, since a NaN or infinity gives no usable range.
            if (std::isfinite(p.rateKbps) && std::isfinite(p.psnrDb)) {
                series->append(p.rateKbps, p.psnrDb);
                all.append({p.rateKbps, p.psnrDb});
            }
        }
        // Attached even when no point was finite, so the legend still names the structure.
        Attach(chart_, series);
    }
    // A run ended by Stop measured part of the sequence only: it is shown apart, hollow, and
    // joins no curve and no delta.
    auto* stopped = new QScatterSeries;
    stopped->setName("Ended by Stop (left out of the curves and deltas)");
    stopped->setMarkerSize(9.0);
    stopped->setBrush(Qt::NoBrush);
    for (const RdRow& row : rows) {
        if (row.stopped && std::isfinite(row.rateKbps) && std::isfinite(row.psnrY)) {
            stopped->append(row.rateKbps, row.psnrY);
            all.append({row.rateKbps, row.psnrY});
        }
    }
    if (stopped->count() > 0) {
        Attach(chart_, stopped);
    } else {
        // Only Attach hands a series to the chart. This one was never attached, so it has no owner
        // and must be deleted here; attaching it empty would put a pointless entry in the legend.
        delete stopped;
    }
    FitAxes(chart_, all);
    chart_.chart->setTitle(rows.empty() ? "Rate-distortion curves: no campaign yet"
                                        : "Rate-distortion curves");
    // A run's rate and PSNR are measured only with the job's average switches on.
    const QString unmeasured =
        !rows.empty() && all.isEmpty()
            ? QString(
                  "No run measured its rate and PSNR: tick \"Average PSNR Info.\" and "
                  "\"Average Bit Rate\" in the encoder's options. ")
            : QString();

    const std::vector<BdRow> deltas = BdAgainstFirst(CurvesOf(rows));
    table_->setRowCount(static_cast<int>(deltas.size()));
    QStringList notes;
    QStringList leftOut;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const BdRow& d = deltas[static_cast<size_t>(r)];
        // Both figures of a row often fail for one reason, and rows with the same GoP can share it
        // too. Comparing the finished note, GoP included, lists it once per GoP: two figures of
        // GoP 4 with the same reason give one note.
        for (const BdFigure* figure : {&d.rate, &d.psnr}) {
            const QString why = QString::fromStdString(figure->notComputable);
            const QString note = QString("GoP %1: %2").arg(d.gop).arg(why);
            if (!why.isEmpty() && !notes.contains(note)) {
                notes << note;
            }
        }
        if (d.stoppedRunsLeftOut > 0) {
            leftOut << QString("GoP %1 against GoP %2 leaves out %3 run%4 ended by Stop.")
                           .arg(d.gop)
                           .arg(d.anchorGop)
                           .arg(d.stoppedRunsLeftOut)
                           .arg(d.stoppedRunsLeftOut == 1 ? "" : "s");
        }
        // The order must match the header labels set in the constructor.
        const QString cells[] = {QString::number(d.gop), QString::fromStdString(d.pattern),
                                 FigureText(d.rate, "%+.2f %%"), FigureText(d.psnr, "%+.3f dB")};
        for (int c = 0; c < 4; ++c) {
            // The table takes ownership of the item and deletes the one it replaces.
            table_->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    table_->resizeColumnsToContents();
    QString why;
    // Without deltas the loop above ran over nothing and left no notes, so this case needs its own
    // sentence. With no rows at all, nothing is said.
    if (!rows.empty() && deltas.empty()) {
        why = "Bjontegaard deltas need a second GOP structure.";
    } else if (!notes.isEmpty()) {
        why = "Not computable: " + notes.join("; ");
    }
    // The first entry may be empty, or end in the space that parts unmeasured from why. Joining
    // then leaves a stray space at an end, which trimmed removes, so that text with nothing to say
    // comes out empty and hides the label.
    leftOut.prepend(unmeasured + why);
    notes_->setText(leftOut.join(' ').trimmed());
    // An empty label would stand in a screen reader's way with nothing to say.
    notes_->setVisible(!notes_->text().isEmpty());
}
