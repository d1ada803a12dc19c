#pragma once

#include <QLineSeries>
#include <QWidget>

#include "plots/ChartAxes.h"
#include "workbench/RunPlotModel.h"

class QChartView;

// The pictures of one run: luma PSNR, luma SSIM (decoding runs only) and bytes per picture,
// one chart above the other. A prediction run shows the PSNR and SSIM of its predicted
// pictures and, beside them, of the decoded pictures shown again in their place (frame
// repeat).
class PicturePlots : public QWidget {
public:
    explicit PicturePlots(QWidget* parent = nullptr);

    // Shows run, or empty charts for none.
    void Show(const RunSeries* run);

    const QLineSeries& psnrSeries() const { return *psnr_; }
    const QLineSeries& repeatSeries() const { return *repeat_; }
    const QLineSeries& bytesSeries() const { return *bytes_; }
    const QLineSeries& ssimSeries() const { return *ssim_; }
    const QLineSeries& repeatSsimSeries() const { return *repeatSsim_; }
    bool ssimShown() const;
    QString psnrTitle() const { return psnrChart_.chart->title(); }
    QString bytesTitle() const { return bytesChart_.chart->title(); }

private:
    ValueChart psnrChart_;
    ValueChart bytesChart_;
    ValueChart ssimChart_;
    QLineSeries* psnr_;
    QLineSeries* repeat_;
    QLineSeries* bytes_;
    QLineSeries* ssim_;
    QLineSeries* repeatSsim_;
    QChartView* ssimView_;
};
