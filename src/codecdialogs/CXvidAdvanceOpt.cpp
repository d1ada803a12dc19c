#include "codecdialogs/CXvidAdvanceOpt.h"

#include <QPushButton>

#include "codecdialogs/CXvidFeatureGroup.h"
#include "widgets/DialogUnits.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 276;

constexpr ControlSpec kLayout[] = {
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
        new CXvidFeatureGroup(services,
                              units.Rect(kTabControlPlace.x(), kTabControlPlace.y(),
                                         kTabControlPlace.width(), kTabControlPlace.height()),
                              this);
    // The table's buttons were made first; on the keyboard they come after the tabs and
    // every control of the pages.
    QWidget* last = features_;
    while (features_->isAncestorOf(last->nextInFocusChain())) {
        last = last->nextInFocusChain();
    }
    QWidget::setTabOrder(last, Control<QPushButton>(1));
    QWidget::setTabOrder(Control<QPushButton>(1), Control<QPushButton>(2));
}

void CXvidAdvanceOpt::OnOK() {
    if (features_->TakeLeave()) {
        accept();
    }
}
