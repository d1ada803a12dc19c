#include "plots/PicturePlots.h"

#include <QChartView>
#include <QVBoxLayout>

namespace {

QChartView* ViewOf(QChart* chart, const QString& name) {
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(name);
    view->setMinimumSize(360, 200);
    return view;
}

}  // namespace

PicturePlots::PicturePlots(QWidget* parent)
    : QWidget(parent),
      psnrChart_(NewValueChart("PSNR Y per picture", "Picture", "PSNR Y (dB)")),
      bytesChart_(NewValueChart("Coded bytes per picture", "Picture", "Bytes")),
      psnr_(new QLineSeries),
      repeat_(new QLineSeries),
      bytes_(new QLineSeries) {
    psnr_->setName("PSNR Y");
    repeat_->setName("Frame repeat PSNR Y");
    bytes_->setName("Bytes");
    Attach(psnrChart_, psnr_);
    Attach(psnrChart_, repeat_);
    Attach(bytesChart_, bytes_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewOf(psnrChart_.chart, "PSNR Y per picture"));
    layout->addWidget(ViewOf(bytesChart_.chart, "Coded bytes per picture"));
    Show(nullptr);
}

void PicturePlots::Show(const RunSeries* run) {
    QList<QPointF> psnr;
    QList<QPointF> repeat;
    QList<QPointF> bytes;
    const bool prediction = run != nullptr && run->kind == PictureCsv::Kind::Prediction;
    if (run != nullptr) {
        for (const PicturePoint& p : run->points) {
            if (p.psnrY) {
                psnr.append({static_cast<double>(p.picture), *p.psnrY});
            }
            if (p.repeatPsnrY) {
                repeat.append({static_cast<double>(p.picture), *p.repeatPsnrY});
            }
            bytes.append({static_cast<double>(p.picture), static_cast<double>(p.bytes)});
        }
    }
    // Every change of a name, title or visibility lays the chart out anew, which costs more
    // than the points; during a run only the points change.
    const QString name = prediction ? "Predicted PSNR Y" : "PSNR Y";
    if (psnr_->name() != name) {
        psnr_->setName(name);
    }
    if (repeat_->isVisible() != prediction) {
        repeat_->setVisible(prediction);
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
    FitAxes(psnrChart_, psnr + repeat);
    FitAxes(bytesChart_, bytes);
}
