#pragma once

#include <QWidget>

#include "plots/ChartAxes.h"
#include "workbench/RdResults.h"

class QLabel;
class QTableWidget;

// The rate-distortion curves of a campaign, one per GOP structure (luma PSNR against the
// average rate), with the table of Bjontegaard deltas against the first structure beside
// them.
class RdPlot : public QWidget {
public:
    explicit RdPlot(QWidget* parent = nullptr);

    void Show(const std::vector<RdRow>& rows);

    const QChart& chart() const { return *chart_.chart; }
    const QTableWidget& bdTable() const { return *table_; }
    // Why a figure of the table is missing, one note per structure and reason.
    const QLabel& notes() const { return *notes_; }

private:
    ValueChart chart_;
    QTableWidget* table_;
    QLabel* notes_;
};
