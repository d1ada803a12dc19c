// The module the batch command loads for --plot: it alone maps the widget, chart and SVG
// libraries.

#include <QApplication>
#include <QLatin1String>
#include <type_traits>

#include "plots/PlotImages.h"
#include "plots/SweepPlots.h"
#include "workbench/PlotDrawing.h"

namespace {

QtMessageHandler platformMessages = nullptr;

// The offscreen platform says for every plot that it has no window sizes to pass on, which
// tells the user nothing.
void QuietOffscreenPlatform(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    if (text == QLatin1String("This plugin does not support propagateSizeHints()")) {
        return;
    }
    platformMessages(type, context, text);
}

std::unique_ptr<QCoreApplication> MakeOffscreenApplication(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platformMessages = qInstallMessageHandler(QuietOffscreenPlatform);
    return std::make_unique<QApplication>(argc, argv);
}

constexpr PlotDrawing kDrawing{MakeOffscreenApplication, WritePlotImages, WriteSweepImages};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PlotDrawing* tavelin_plot_drawing() {
    return &kDrawing;
}

static_assert(std::is_same_v<decltype(&tavelin_plot_drawing), PlotDrawingEntry>,
              "the entry point has the type the command calls it by");
