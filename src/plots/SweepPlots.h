#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "plots/ChartAxes.h"
#include "workbench/SweepResults.h"

// One stream's sweep: the PSNR gain over frame repeat against the distance, one line per
// motion preparation, beside a heat map of the same gains over preparation x distance, each
// cell giving its figure.
class SweepPlot : public QWidget {
public:
    explicit SweepPlot(QWidget* parent = nullptr);

    // The rows of one stream; rows without a gain are left out.
    void Show(const std::string& stream, const std::vector<SweepRow>& rows);

    const QChart& chart() const { return *chart_.chart; }

private:
    ValueChart chart_;
    QWidget* heatMap_;
};

// Writes the plots of a sweep into folder without showing them: "sweep-NN.png" and
// "sweep-NN.svg" for the NN-th stream (from 01) in the rows' order. Needs a QApplication.
// Answers why not when a file cannot be written.
std::optional<QString> WriteSweepImages(const std::vector<SweepRow>& rows, const QString& folder);
