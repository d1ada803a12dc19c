#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "workbench/RunPlotModel.h"
#include "workbench/SweepResults.h"

// What the module that draws a job's plots without a display offers a command: the widgets,
// charts and SVG output it needs come with the module, which only --plot loads.

inline constexpr char kPlotModuleFile[] = "tavelin-plots.so";
inline constexpr char kPlotModuleEntry[] = "tavelin_plot_drawing";

struct PlotDrawing {
    // The application object to make in place of a QCoreApplication: drawing needs one of
    // widgets, on a platform that draws offscreen whatever display there is.
    std::unique_ptr<QCoreApplication> (*makeApplication)(int& argc, char** argv);
    // Writes the plots of model into folder (see WritePlotImages); answers why not when a
    // file cannot be written.
    std::optional<QString> (*writePlotImages)(const RunPlotModel& model, const QString& folder);
    // Writes the plots of a sweep into folder (see WriteSweepImages).
    std::optional<QString> (*writeSweepImages)(const std::vector<SweepRow>& rows,
                                               const QString& folder);
};

// The entry point: the module's drawing, alive as long as the process.
extern "C" {
using PlotDrawingEntry = const PlotDrawing* (*)();
}
