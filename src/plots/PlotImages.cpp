/*
 * Renders plot widgets into PNG and SVG files without a visible window. WritePlotImages fills each
 * widget through its Show and passes it to SaveBoth, which lays it out once and writes both
 * formats from it. The first file that fails ends the work with an error text; nullopt means
 * success.
 */
#include "plots/PlotImages.h"

#include <QDir>
#include <QPainter>
#include <QSvgGenerator>

#include "plots/PicturePlots.h"
#include "plots/RdPlot.h"

namespace {

// Lays the widget out at the image size without putting it on a screen.
void Prepare(QWidget& widget) {
    // Set before show(), which would otherwise open a window; show() is still needed to make the
    // layout settle at the new size.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(kPlotImageWidth, kPlotImageHeight);
    widget.show();
}

std::optional<QString> SaveBoth(QWidget& widget, const QString& folder, const QString& name,
                                const QString& title) {
    Prepare(widget);
    const QString png = QDir(folder).filePath(name + ".png");
    if (!SaveAsPng(widget, png)) {
        return "cannot write " + png;
    }
    const QString svg = QDir(folder).filePath(name + ".svg");
    if (!SaveAsSvg(widget, svg, title)) {
        return "cannot write " + svg;
    }
    return std::nullopt;
}

}  // namespace

bool SaveAsPng(QWidget& widget, const QString& path) {
    return widget.grab().save(path, "PNG");
}

bool SaveAsSvg(QWidget& widget, const QString& path, const QString& title) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(widget.size());
    // The view box equals the size, so one SVG unit is one widget pixel.
    generator.setViewBox(QRect(QPoint(0, 0), widget.size()));
    generator.setTitle(title);
    QPainter painter;
    if (!painter.begin(&generator)) {
        return false;
    }
    widget.render(&painter);
    // end() finishes the output, so the file's size is looked at only afterwards.
    return painter.end() && QFileInfo(path).size() > 0;
}

std::optional<QString> WritePlotImages(const RunPlotModel& model, const QString& folder) {
    PicturePlots pictures;
    pictures.Show(model.LatestRun());
    if (auto error = SaveBoth(pictures, folder, "pictures", "PSNR Y and bytes per picture")) {
        return error;
    }
    // Without rows no rd files are written, and any already in the folder stay as they are.
    if (model.rdRows().empty()) {
        return std::nullopt;
    }
    RdPlot rd;
    rd.Show(model.rdRows());
    return SaveBoth(rd, folder, "rd", "Rate-distortion curves and Bjontegaard deltas");
}
