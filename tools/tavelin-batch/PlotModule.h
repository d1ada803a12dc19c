#pragma once

#include <string>

#include "workbench/PlotDrawing.h"

// The drawing --plot uses, from its module, loaded the first time it is asked for; null
// when the module cannot be loaded, with why (naming the module) in failure.
const PlotDrawing* LoadPlotDrawing(std::string& failure);
