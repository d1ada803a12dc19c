#pragma once

#include "codecdialogs/CXvidAdvPage.h"

// "Quantization": the layout of the quantiser type and limits, shown disabled. The codec
// keeps its own quantiser choices, so the page loads and stores nothing.
class CXvidAdvQuant : public CXvidAdvPage {
    Q_OBJECT

public:
    explicit CXvidAdvQuant(QWidget* parent);
};
