#pragma once

#include <QDialog>
#include <span>

#include "widgets/ControlTable.h"

// A modal dialog laid out from a table of controls in dialog units, in the dialog font.
// Button 1 ("OK") calls OnOK and button 2 ("Cancel") calls reject, as does the Escape key;
// a dialog adds its rules by overriding OnOK and attaching handlers to its controls.
class TableDialog : public QDialog {
    Q_OBJECT

public:
    const ControlMap& controls() const { return controls_; }
    template <typename Widget>
    Widget* Control(int number) const {
        return controls_.Get<Widget>(number);
    }

protected:
    TableDialog(QWidget* parent, const QString& title, int widthUnits, int heightUnits,
                std::span<const ControlItem> table);

    // "OK": the default closes the dialog as confirmed.
    virtual void OnOK();

private:
    ControlMap controls_;
};
