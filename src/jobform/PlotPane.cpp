/*
 * Collects a job's measurements in a model and draws them on two tabs. Each observer call updates
 * the model first; drawing follows either directly, when enough time has passed since the last
 * redraw, or from a zero timer once the event loop turns. The save buttons write whichever tab is
 * current.
 */
#include "jobform/PlotPane.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "plots/PicturePlots.h"
#include "plots/PlotImages.h"
#include "plots/RdPlot.h"

PlotPane::PlotPane(IUserMessages& messages, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      tabs_(new QTabWidget),
      pictures_(new PicturePlots),
      rd_(new RdPlot) {
    tabs_->addTab(pictures_, "Pictures");
    tabs_->addTab(rd_, "Rate-distortion");
    tabs_->setAccessibleName("Plots");
    tabs_->tabBar()->setAccessibleName("Plot tabs");
    auto* png = new QPushButton("Save PNG...");
    auto* svg = new QPushButton("Save SVG...");
    connect(png, &QPushButton::clicked, this,
            [this] { SaveWithChooser("PNG images (*.png)|*.png||", "png"); });
    connect(svg, &QPushButton::clicked, this,
            [this] { SaveWithChooser("SVG drawings (*.svg)|*.svg||", "svg"); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(png);
    buttons->addWidget(svg);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    sinceRedraw_.start();
}

void PlotPane::JobStarted() {
    // Only an earlier Start's pictures need clearing; an empty chart redrawn still repaints.
    const bool shown = model_.LatestRun() != nullptr;
    // Both flags are read before the model hears of the new Start, because they ask about the
    // earlier one.
    const bool campaignShown = !model_.rdRows().empty();
    model_.JobStarted();
    // The first picture redraw by pace thus comes no sooner than a full interval into the Start.
    sinceRedraw_.restart();
    if (shown) {
        RedrawSoon();
    }
    // The curves of an earlier campaign, unmarked beside this one's runs, would pass for them.
    if (campaignShown) {
        rd_->Show({});
    }
}

void PlotPane::RunBegins(int32_t run, const RdRow& settings) {
    model_.RunBegins(run, settings);
}

void PlotPane::ShowRateDistortionTab(bool shown) {
    // The page is hidden, not removed, so indexOf still finds it when it is to be shown again.
    tabs_->setTabVisible(tabs_->indexOf(rd_), shown);
}

QString PlotPane::SuggestedName(const QString& extension) const {
    QString name = jobName_();
    if (tabs_->currentWidget() == rd_) {
        name += "-rd";
    } else {
        name += "-pictures";
        if (const RunSeries* run = model_.LatestRun()) {
            // Runs count from 0 in the model and from 1 in file names. With the default job name
            // and no run yet, the name is "plot-pictures.png".
            name += QString("-run%1").arg(run->run + 1);
        }
    }
    return name + "." + extension;
}

void PlotPane::PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) {
    model_.PictureMeasured(kind, row);
    // At 4 redraws a second the gap is 250 ms. Rows that arrive sooner stay in the model for the
    // next redraw, and RunEnded asks for one more so that the last rows appear too.
    if (sinceRedraw_.elapsed() >= 1000 / kRedrawsPerSecond) {
        Redraw();
    }
}

void PlotPane::RunEnded() {
    model_.RunEnded();
    RedrawSoon();
}

void PlotPane::RedrawSoon() {
    // With this pane as context, Qt drops the call if the pane is destroyed first.
    QTimer::singleShot(0, this, [this] { Redraw(); });
}

void PlotPane::CampaignEnded(const std::vector<RdRow>& rows) {
    model_.CampaignEnded(rows);
    QTimer::singleShot(0, this, [this] {
        // Reads the model when the timer fires, so the caller's rows need not live that long.
        rd_->Show(model_.rdRows());
        tabs_->setCurrentWidget(rd_);
    });
}

void PlotPane::Redraw() {
    pictures_->Show(model_.LatestRun());
    ++redraws_;
    sinceRedraw_.restart();
}

bool PlotPane::SaveShown(const QString& path) {
    QWidget* shown = tabs_->currentWidget();
    // The ending alone decides: "a.SVG" is written as SVG, and a path with another ending or none
    // as PNG.
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        return SaveAsSvg(*shown, path, tabs_->tabText(tabs_->currentIndex()));
    }
    return SaveAsPng(*shown, path);
}

void PlotPane::SaveWithChooser(const QString& filter, const QString& extension) {
    const QString path = chooseFile_(this, {SuggestedName(extension), filter, "*." + extension});
    // An empty path ends the save without a message.
    if (!path.isEmpty() && !SaveShown(path)) {
        messages_.ShowMessage("Failed to write the file " + path.toStdString() + "!");
    }
}
