#include "codecdialogs/CXvidAdvanceOpt.h"

#include <utility>

#include "codecdialogs/CXvidFeatureGroup.h"
#include "widgets/DialogUnits.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 276;

constexpr ControlItem kLayout[] = {
    {ControlKind::Button, 1, "OK", 285, 255, 50, 14},
    {ControlKind::Button, 2, "Cancel", 343, 255, 50, 14},
};

// The tab control, which the table cannot describe.
constexpr QRect kTabControlPlace(7, 7, 386, 240);

}  // namespace

CXvidAdvanceOpt::CXvidAdvanceOpt(DialogServices services, QWidget* parent)
    : TableDialog(parent, "XVID Advance setting", kWidth, kHeight, kLayout) {
    const DialogUnits units(font());
    features_ =
        new CXvidFeatureGroup(std::move(services),
                              units.Rect(kTabControlPlace.x(), kTabControlPlace.y(),
                                         kTabControlPlace.width(), kTabControlPlace.height()),
                              this);
    // The table made the buttons first, so the keyboard goes round OK, Cancel, the tabs and the
    // shown page; the dialog opens on the tabs, as the first control of its layout.
    features_->setFocus();
}

void CXvidAdvanceOpt::OnOK() {
    if (features_->TakeLeave()) {
        accept();
    }
}
