/*
 * Lays out a fixed-size dialog from a control table and wires its OK and Cancel buttons.
 */
#include "widgets/TableDialog.h"

#include <QAbstractButton>

#include "widgets/DialogUnits.h"

namespace {

constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;

}  // namespace

TableDialog::TableDialog(QWidget* parent, const QString& title, int widthUnits, int heightUnits,
                         std::span<const ControlItem> table)
    : QDialog(parent) {
    setWindowTitle(title);
    setFont(DialogUnits::DialogFont());
    // The units are measured from font(), so the dialog font must be set before this line.
    const DialogUnits units(font());
    setFixedSize(units.Size(widthUnits, heightUnits));
    controls_ = BuildControls(this, table, units);
    // A table may leave out either button; a handler is attached just where it exists.
    if (controls_.Get<QAbstractButton>(kOkButton) != nullptr) {
        controls_.OnClicked(kOkButton, [this] { OnOK(); });
    }
    if (controls_.Get<QAbstractButton>(kCancelButton) != nullptr) {
        controls_.OnClicked(kCancelButton, [this] { reject(); });
    }
}

void TableDialog::OnOK() {
    accept();
}
