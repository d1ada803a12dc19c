#pragma once

#include "codecdialogs/CXvidAdvPage.h"

// "Global": the layout of the codec's global coding options, shown disabled. The encoder
// runs take none of them from here, so the page loads and stores nothing.
class CXvidAdvGlo : public CXvidAdvPage {
    Q_OBJECT

public:
    explicit CXvidAdvGlo(QWidget* parent);
};
