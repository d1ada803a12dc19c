/*
 * Shows a single fixed label through the shared page class, without handlers or state.
 */
#include "codecdialogs/CXvidAdvCredits.h"

namespace {

constexpr ControlItem kLayout[] = {
    {ControlKind::Label, 0, "To be define....", 15, 10, 200, 8},
};

}  // namespace

CXvidAdvCredits::CXvidAdvCredits(QWidget* parent) : CXvidAdvPage(parent, kLayout) {}
