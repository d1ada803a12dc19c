#include "codecdialogs/CXvidAdvCredits.h"

namespace {

constexpr ControlSpec kLayout[] = {
    {ControlKind::Label, 0, "To be define....", 15, 10, 200, 8},
};

}  // namespace

CXvidAdvCredits::CXvidAdvCredits(QWidget* parent) : CXvidAdvPage(parent, kLayout) {}
