#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "workbench/RunPlotModel.h"

// Saves what widget shows, at its current size; false when the file cannot be written.
bool SaveAsPng(QWidget& widget, const QString& path);
bool SaveAsSvg(QWidget& widget, const QString& path, const QString& title);

// Writes the plots of model into folder without showing them: "pictures.png" and
// "pictures.svg" of the latest run, and after a campaign "rd.png" and "rd.svg". Needs a
// QApplication (the offscreen platform will do). Answers why not when a file cannot be
// written.
std::optional<QString> WritePlotImages(const RunPlotModel& model, const QString& folder);

// The size the written images have, in pixels.
inline constexpr int kPlotImageWidth = 1000;
inline constexpr int kPlotImageHeight = 900;
