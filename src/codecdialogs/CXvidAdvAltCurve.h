#pragma once

#include "codecdialogs/CXvidAdvPage.h"

// "Alt. Curve": the layout of the alternative bit-rate curve of a second pass, shown
// disabled. Only single-pass encoding runs here, so the page loads and stores nothing.
class CXvidAdvAltCurve : public CXvidAdvPage {
    Q_OBJECT

public:
    explicit CXvidAdvAltCurve(QWidget* parent);
};
