/*
 * Draws one run's figures per picture as three line charts stacked in a widget. The constructor
 * makes the charts and series once, and Show refills those same series, so references handed out
 * by the accessors stay good as long as the widget lives. A call to Show gathers the points first,
 * then touches names, titles and visibility only where they differ, and last replaces the points
 * and fits the axes to them. Nothing of the run is kept between calls.
 */
#include "plots/PicturePlots.h"

#include <QChartView>
#include <QVBoxLayout>

namespace {

// The view takes ownership of chart, and the layout that later receives the view gives it a
// parent, so neither is deleted by hand.
QChartView* ViewOf(QChart* chart, const QString& name) {
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(name);
    view->setMinimumSize(360, 200);
    return view;
}

}  // namespace

// Members are initialised in the order the class declares them: ssimView_ comes last, so
// ssimChart_ already holds its chart when ViewOf wraps it.
PicturePlots::PicturePlots(QWidget* parent)
    : QWidget(parent),
      psnrChart_(NewValueChart("PSNR Y per picture", "Picture", "PSNR Y (dB)")),
      bytesChart_(NewValueChart("Coded bytes per picture", "Picture", "Bytes")),
      ssimChart_(NewValueChart("SSIM Y per picture", "Picture", "SSIM Y")),
      psnr_(new QLineSeries),
      repeat_(new QLineSeries),
      bytes_(new QLineSeries),
      ssim_(new QLineSeries),
      repeatSsim_(new QLineSeries),
      ssimView_(ViewOf(ssimChart_.chart, "SSIM Y per picture")) {
    psnr_->setName("PSNR Y");
    repeat_->setName("Frame repeat PSNR Y");
    bytes_->setName("Bytes");
    Attach(psnrChart_, psnr_);
    Attach(psnrChart_, repeat_);
    Attach(bytesChart_, bytes_);
    ssim_->setName("SSIM Y");
    repeatSsim_->setName("Frame repeat SSIM Y");
    Attach(ssimChart_, ssim_);
    Attach(ssimChart_, repeatSsim_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewOf(psnrChart_.chart, "PSNR Y per picture"));
    layout->addWidget(ssimView_);
    layout->addWidget(ViewOf(bytesChart_.chart, "Coded bytes per picture"));
    // The empty state goes through the same path as a run: repeat lines hidden, SSIM chart
    // visible, axes hidden.
    Show(nullptr);
}

void PicturePlots::Show(const RunSeries* run) {
    QList<QPointF> psnr;
    QList<QPointF> repeat;
    QList<QPointF> bytes;
    QList<QPointF> ssim;
    QList<QPointF> repeatSsim;
    const bool prediction = run != nullptr && run->kind == PictureCsv::Kind::Prediction;
    if (run != nullptr) {
        for (const PicturePoint& p : run->points) {
            // A picture without a figure adds no point. As x is the picture number and not a
            // count, later points keep their place: with PSNR for pictures 0, 1 and 3, the line
            // runs straight from 1 to 3.
            if (p.psnrY) {
                psnr.append({static_cast<double>(p.picture), *p.psnrY});
            }
            if (p.repeatPsnrY) {
                repeat.append({static_cast<double>(p.picture), *p.repeatPsnrY});
            }
            bytes.append({static_cast<double>(p.picture), static_cast<double>(p.bytes)});
            if (p.ssimY) {
                ssim.append({static_cast<double>(p.picture), *p.ssimY});
            }
            if (p.repeatSsimY) {
                repeatSsim.append({static_cast<double>(p.picture), *p.repeatSsimY});
            }
        }
    }
    // Every change of a name, title or visibility lays the chart out anew, which costs more
    // than the points; during a run only the points change.
    const QString name = prediction ? "Predicted PSNR Y" : "PSNR Y";
    if (psnr_->name() != name) {
        psnr_->setName(name);
    }
    // The visibility of repeat_ stands for all three settings below, so they must change together
    // or the test would miss one.
    if (repeat_->isVisible() != prediction) {
        repeat_->setVisible(prediction);
        repeatSsim_->setVisible(prediction);
        ssim_->setName(prediction ? "Predicted SSIM Y" : "SSIM Y");
    }
    // Only decoding measures structural similarity.
    const bool decoding = run == nullptr || run->kind != PictureCsv::Kind::Encoding;
    // isVisibleTo answers whether the view would show if this widget did. Plain isVisible is false
    // until the window is shown, and would misreport the state before that.
    if (ssimView_->isVisibleTo(this) != decoding) {
        ssimView_->setVisible(decoding);
    }
    const bool empty = run == nullptr || run->points.empty();
    QString title =
        run != nullptr && run->kind == PictureCsv::Kind::Encoding
            ? QString("PSNR Y per picture, %1").arg(QString::fromStdString(RunTitle(*run)))
            : QString("PSNR Y per picture");
    if (empty) {
        title += ": no pictures yet";
    }
    // Pictures arrive with their PSNR once it is known, so a run's pictures without one were
    // not measured: the codec's "Average PSNR Info." is off.
    if (run != nullptr && !run->points.empty() && psnr.isEmpty()) {
        title += " (not measured)";
    }
    if (psnrChart_.chart->title() != title) {
        psnrChart_.chart->setTitle(title);
    }
    const QString bytesTitle =
        QString("Coded bytes per picture") + (empty ? ": no pictures yet" : "");
    if (bytesChart_.chart->title() != bytesTitle) {
        bytesChart_.chart->setTitle(bytesTitle);
    }
    psnr_->replace(psnr);
    repeat_->replace(repeat);
    bytes_->replace(bytes);
    ssim_->replace(ssim);
    repeatSsim_->replace(repeatSsim);
    // Lines that share a chart share its axes, so the range comes from the points of both.
    FitAxes(psnrChart_, psnr + repeat);
    FitAxes(ssimChart_, ssim + repeatSsim);
    FitAxes(bytesChart_, bytes);
}

bool PicturePlots::ssimShown() const {
    return ssimView_->isVisibleTo(this);
}
