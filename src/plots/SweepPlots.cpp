/*
 * Plots how much prediction gains over frame repeat in a sweep, as one line per preparation
 * against distance, beside a heat map of the same gains. WriteSweepImages finds the distinct
 * streams in the rows and, for each, builds a fresh SweepPlot, fills it and saves it as PNG and
 * SVG. SweepPlot::Show filters the rows down to one stream and feeds the chart and the heat map
 * from the same pass, so both show the same measurements. The heat map only stores what it is
 * given and draws it when Qt asks for a repaint.
 */
#include "plots/SweepPlots.h"

#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "plots/PlotImages.h"

namespace {

// Gains over preparation x distance, painted as cells: blue for a loss, red for a gain, the
// stronger the further from 0 against the largest gain or loss shown.
class HeatMap : public QWidget {
public:
    explicit HeatMap(QWidget* parent = nullptr) : QWidget(parent) {
        setAccessibleName("PSNR gain by preparation and distance");
        setMinimumSize(300, 200);
    }

    // Takes its arguments by value and moves them in, because painting happens later, when the
    // caller's containers may be gone. The keys of gains are (preparation, distance), in that
    // order; paintEvent looks cells up the same way.
    void Show(std::vector<int> preparations, std::vector<int> distances,
              std::map<std::pair<int, int>, double> gains) {
        preparations_ = std::move(preparations);
        distances_ = std::move(distances);
        gains_ = std::move(gains);
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QFontMetrics metrics(font());
        const int labelWidth = metrics.horizontalAdvance("Preparation 0") + 12;
        // Three text heights hold the title and the column captions. With a height of 16 the
        // header is 48: the title takes 0 to 20 and the captions 28 to 48, right above the first
        // row.
        const int header = metrics.height() * 3;
        painter.drawText(QRect(0, 0, width(), metrics.height() + 4), Qt::AlignCenter,
                         "PSNR gain over frame repeat (dB)");
        // Returning here also keeps the divisions by the numbers of columns and rows below from
        // dividing by zero.
        if (preparations_.empty() || distances_.empty()) {
            painter.drawText(rect(), Qt::AlignCenter, "nothing was measured");
            return;
        }
        double largest = 0.0;
        for (const auto& [key, gain] : gains_) {
            largest = std::max(largest, std::abs(gain));
        }
        // Whole pixels keep the cells equal in size; the remainder stays white at the edge. A
        // width of 500 with labels of 92 and 3 distances gives (500 - 92 - 8) / 3 = 133, leaving 1
        // pixel over besides the margin of 8.
        const int cellWidth = (width() - labelWidth - 8) / static_cast<int>(distances_.size());
        const int cellHeight = (height() - header - 8) / static_cast<int>(preparations_.size());
        for (size_t column = 0; column < distances_.size(); ++column) {
            const QRect cell(labelWidth + static_cast<int>(column) * cellWidth,
                             header - metrics.height() - 4, cellWidth, metrics.height() + 4);
            painter.drawText(cell, Qt::AlignCenter, QString("%1 ahead").arg(distances_[column]));
        }
        for (size_t row = 0; row < preparations_.size(); ++row) {
            const int top = header + static_cast<int>(row) * cellHeight;
            painter.drawText(QRect(0, top, labelWidth - 6, cellHeight),
                             Qt::AlignRight | Qt::AlignVCenter,
                             QString("Preparation %1").arg(preparations_[row]));
            for (size_t column = 0; column < distances_.size(); ++column) {
                const QRect cell(labelWidth + static_cast<int>(column) * cellWidth, top, cellWidth,
                                 cellHeight);
                const auto found = gains_.find({preparations_[row], distances_[column]});
                // A pair without a gain is grey with a dash, which sets it apart from a measured
                // gain of 0, painted white with "+0.00".
                if (found == gains_.end()) {
                    painter.fillRect(cell, QColor(230, 230, 230));
                    painter.drawText(cell, Qt::AlignCenter, "-");
                } else {
                    // When every gain is 0, largest is 0 too; the test avoids 0 / 0 and leaves the
                    // cells white.
                    const double strength = largest > 0.0 ? std::abs(found->second) / largest : 0;
                    // Fade runs from 255 (white) at strength 0 down to 64 at strength 1, so the
                    // black figure stays readable. With gains of +0.8 and -0.4, largest is 0.8:
                    // the first cell is (255, 64, 64), the second, at strength 0.5, is (159, 159,
                    // 255).
                    const int fade = static_cast<int>(std::lround(255 * (1.0 - 0.75 * strength)));
                    painter.fillRect(cell, found->second >= 0 ? QColor(255, fade, fade)
                                                              : QColor(fade, fade, 255));
                    painter.drawText(cell, Qt::AlignCenter,
                                     QString::asprintf("%+.2f", found->second));
                }
                painter.setPen(Qt::gray);
                painter.drawRect(cell);
                // Black again for the text of the next cell and row; the grey is for the border
                // only.
                painter.setPen(Qt::black);
            }
        }
    }

private:
    std::vector<int> preparations_;
    std::vector<int> distances_;
    std::map<std::pair<int, int>, double> gains_;
};

}  // namespace

SweepPlot::SweepPlot(QWidget* parent)
    : QWidget(parent),
      chart_(NewValueChart("PSNR gain over frame repeat against distance", "Pictures ahead",
                           "Gain (dB)")),
      heatMap_(new HeatMap(this)) {
    auto* view = new QChartView(chart_.chart, this);
    view->setAccessibleName("PSNR gain against distance");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(view, 3);
    layout->addWidget(heatMap_, 2);
}

void SweepPlot::Show(const std::string& stream, const std::vector<SweepRow>& rows) {
    chart_.chart->removeAllSeries();
    chart_.chart->setTitle(QString::fromStdString("PSNR gain over frame repeat: " + stream));
    std::vector<int> preparations;
    std::vector<int> distances;
    std::map<std::pair<int, int>, double> gains;
    std::map<int, QLineSeries*> lines;
    QList<QPointF> points;
    for (const SweepRow& row : rows) {
        // The optional figures are tested before the gain inside them is read. If no row passes,
        // the axes are hidden and the heat map says that nothing was measured.
        if (row.stream != stream || !row.figures || !row.figures->gainDb) {
            continue;
        }
        if (std::find(preparations.begin(), preparations.end(), row.mvAlgorithm) ==
            preparations.end()) {
            preparations.push_back(row.mvAlgorithm);
        }
        if (std::find(distances.begin(), distances.end(), row.ahead) == distances.end()) {
            distances.push_back(row.ahead);
        }
        // A pair that occurs twice keeps its last gain here, while its line gets a point for each
        // row.
        gains[{row.mvAlgorithm, row.ahead}] = *row.figures->gainDb;
        // A reference to the map's own slot, which starts out null: the series made on first sight
        // of a preparation is stored by assigning to it.
        QLineSeries*& line = lines[row.mvAlgorithm];
        if (line == nullptr) {
            line = new QLineSeries();
            line->setName(QString("Preparation %1").arg(row.mvAlgorithm));
            line->setPointsVisible(true);
        }
        line->append(row.ahead, *row.figures->gainDb);
        points.append(QPointF(row.ahead, *row.figures->gainDb));
    }
    // Sorted for the heat map's columns and for front and back below, which must be the smallest
    // and largest distance. Preparations keep the order in which they first appear.
    std::sort(distances.begin(), distances.end());
    for (auto& [preparation, line] : lines) {
        // Drawn along the distance whatever order the rows came in.
        QList<QPointF> sorted = line->points();
        std::sort(sorted.begin(), sorted.end(),
                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        line->replace(sorted);
        Attach(chart_, line);
    }
    FitAxes(chart_, points);
    if (!distances.empty()) {
        // Distances are whole pictures: a tick at each.
        chart_.x->setRange(distances.front(), std::max(distances.back(), distances.front() + 1));
        chart_.x->setTickCount(std::max(2, distances.back() - distances.front() + 1));
        chart_.x->setLabelFormat("%d");
    }
    chart_.y->setLabelFormat("%.2f");
    // The cast holds because the constructor puts nothing but a HeatMap here.
    static_cast<HeatMap*>(heatMap_)->Show(preparations, distances, gains);
}

// Stops at the first image that cannot be written and leaves the earlier ones in the folder.
// Without rows it writes nothing and reports no error.
std::optional<QString> WriteSweepImages(const std::vector<SweepRow>& rows, const QString& folder) {
    std::vector<std::string> streams;
    for (const SweepRow& row : rows) {
        if (std::find(streams.begin(), streams.end(), row.stream) == streams.end()) {
            streams.push_back(row.stream);
        }
    }
    for (size_t k = 0; k < streams.size(); ++k) {
        SweepPlot plot;
        plot.Show(streams[k], rows);
        // Must be set before show, which then lays the plot out at the size given without a window
        // appearing.
        plot.setAttribute(Qt::WA_DontShowOnScreen);
        plot.resize(kPlotImageWidth + 400, kPlotImageHeight);
        plot.show();
        // Numbered from 1 in the order the streams first appear, so the first gives sweep-01.png
        // and sweep-01.svg. The stream's name stays out of the file name and appears in the
        // titles.
        const QString name = QString::asprintf("sweep-%02zu", k + 1);
        const QString png = QDir(folder).filePath(name + ".png");
        if (!SaveAsPng(plot, png)) {
            return "cannot write " + png;
        }
        const QString svg = QDir(folder).filePath(name + ".svg");
        if (!SaveAsSvg(plot, svg, QString::fromStdString("Sweep of " + streams[k]))) {
            return "cannot write " + svg;
        }
    }
    return std::nullopt;
}
