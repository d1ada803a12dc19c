#pragma once

#include <QComboBox>
#include <QLabel>

// A drop-down list that a screen reader names by its label (or its own accessible name) and
// whose shown entry is its value. The toolkit's own drop-down speaks the shown entry as its
// name on this platform, so a user hears "0" where the form says "Amount of BR testing:".
class CDropDownList : public QComboBox {
    Q_OBJECT

public:
    explicit CDropDownList(QWidget* parent = nullptr);
};

// A label that shows a value a run or a choice fills in (a file type, an algorithm, a
// count), with what it is as its description. A screen reader reads the value as its name,
// and "none" while it shows nothing, where the toolkit's label would have no name at all.
class CValueLabel : public QLabel {
    Q_OBJECT

public:
    explicit CValueLabel(const QString& text, QWidget* parent = nullptr);
};

// Makes sure the accessibility interfaces of our own controls (CDropDownList, CValueLabel
// and CTextProgressCtrl) are known before any of them is asked for; the controls call it as they
// are made, so callers never need to.
void RegisterAccessibleControls();
