#pragma once

#include "codecdialogs/CXvidAdvPage.h"

// "Credits": a placeholder for the coding of opening and closing credits; it holds one text
// and loads and stores nothing.
class CXvidAdvCredits : public CXvidAdvPage {
    Q_OBJECT

public:
    explicit CXvidAdvCredits(QWidget* parent);
};
