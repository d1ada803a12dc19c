#pragma once

#include "codecdialogs/CXvidAdvPage.h"

// "Two Pass": the layout of a first and second pass with their statistics file, shown
// disabled. Only single-pass encoding runs here, so the page loads and stores nothing.
class CXvidAdvTwoPass : public CXvidAdvPage {
    Q_OBJECT

public:
    explicit CXvidAdvTwoPass(QWidget* parent);
};
