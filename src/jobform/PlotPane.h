#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

#include "widgets/FileDialogs.h"
#include "workbench/RunPlotModel.h"
#include "workbench/UserMessages.h"

class PicturePlots;
class QTabWidget;
class RdPlot;

// The plots beside a job's form, as the job runs: a "Pictures" tab with the latest run's
// PSNR Y and bytes per picture, and a "Rate-distortion" tab with a campaign's curves and
// Bjontegaard deltas. During a run the pictures are redrawn at most kRedrawsPerSecond times a
// second, so drawing never holds the run up; the start and end of a run and of a campaign
// redraw as soon as the event loop turns, which is once the run has handed over. A Start
// clears what an earlier one showed, the curves of its campaign included. "Save PNG..."
// and "Save SVG..." save the tab shown; a file that cannot be written is said.
class PlotPane : public QWidget, public IRunObserver {
public:
    static constexpr int kRedrawsPerSecond = 4;

    explicit PlotPane(IUserMessages& messages, QWidget* parent = nullptr);

    void JobStarted() override;
    void RunBegins(int32_t run, const RdRow& settings) override;
    void PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) override;
    void RunEnded() override;
    void CampaignEnded(const std::vector<RdRow>& rows) override;

    // Saves the tab shown; false when the file cannot be written.
    bool SaveShown(const QString& path);
    // How "Save PNG..." and "Save SVG..." ask for the file; tests answer in the user's place.
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Where the job's name comes from (a window is named once it is open), which starts the
    // file names the save buttons suggest.
    void SetJobName(std::function<QString()> name) { jobName_ = std::move(name); }
    // The file name the save buttons suggest for the tab shown: job, tab and run, with the
    // extension, such as "MultiMediaPro1-pictures-run6.png".
    QString SuggestedName(const QString& extension) const;
    // A decoding job has no campaign, so no rate-distortion tab.
    void ShowRateDistortionTab(bool shown);

    const RunPlotModel& model() const { return model_; }
    PicturePlots& pictures() { return *pictures_; }
    RdPlot& rd() { return *rd_; }
    QTabWidget& tabs() { return *tabs_; }
    // How often the pictures were redrawn since the pane was made.
    int redraws() const { return redraws_; }

private:
    void Redraw();
    // Redraws once the event loop turns.
    void RedrawSoon();
    void SaveWithChooser(const QString& filter, const QString& extension);

    IUserMessages& messages_;
    RunPlotModel model_;
    QTabWidget* tabs_;
    PicturePlots* pictures_;
    RdPlot* rd_;
    QElapsedTimer sinceRedraw_;
    int redraws_ = 0;
    FileChooser chooseFile_ = ChooseFileToWrite;
    std::function<QString()> jobName_ = [] { return QString("plot"); };
};
