#pragma once

#include <QString>
#include <functional>
#include <map>
#include <span>
#include <string_view>

class QAbstractButton;
class QButtonGroup;
class QWidget;
class DialogUnits;

// The kinds of control a form or dialog is made of.
enum class ControlKind {
    Label,
    Button,
    Edit,
    CheckBox,
    RadioButton,
    GroupBox,
    DropDownList,  // a closed list of entries to choose from
    DropDown,      // entries to choose from, or a typed text
    ListBox,       // a CHScrollListBox
    ProgressBar,   // a CTextProgressCtrl
};

// One control of a layout table: what it is, its number (0 for a static text or group box
// that nothing refers to), its text and its place in dialog units. A layout is a table of
// these in keyboard order; the With... calls add what only some controls have.
struct ControlItem {
    ControlKind kind;
    int number;
    std::string_view text;
    int x, y, width, height;
    // Drop-down entries, separated by '\n'.
    std::string_view entries = {};
    // For a label: the number of the control it names, which takes its text as the name a
    // screen reader announces and its mnemonic as a shortcut.
    int buddy = 0;
    // For a radio button: the buttons with the same nonzero group number exclude each
    // other, and each stands for its place in the group, counted from 0 in table order.
    int radioGroup = 0;
    // Disabled in the layout; the dialog's rules may enable it.
    bool disabled = false;
    // The name a screen reader announces for a control that has neither text nor label.
    std::string_view accessibleName = {};

    constexpr ControlItem WithEntries(std::string_view list) const {
        ControlItem item = *this;
        item.entries = list;
        return item;
    }
    constexpr ControlItem Naming(int control) const {
        ControlItem item = *this;
        item.buddy = control;
        return item;
    }
    constexpr ControlItem InGroup(int group) const {
        ControlItem item = *this;
        item.radioGroup = group;
        return item;
    }
    constexpr ControlItem Disabled() const {
        ControlItem item = *this;
        item.disabled = true;
        return item;
    }
    constexpr ControlItem Named(std::string_view name) const {
        ControlItem item = *this;
        item.accessibleName = name;
        return item;
    }
};

// The controls a table built, found by their numbers. Numbers repeat only between
// separate tables, so one map per table.
class ControlMap {
public:
    QWidget* operator[](int number) const;
    // The control of that number as the type it was built with; null when there is none
    // or it is of another type.
    template <typename Widget>
    Widget* Get(int number) const {
        return qobject_cast<Widget*>((*this)[number]);
    }
    QButtonGroup* RadioGroup(int group) const;
    // Attaches a handler to a button's click by its number.
    void OnClicked(int number, const std::function<void()>& handler) const;

    // Enables or disables the controls of these numbers together.
    void SetEnabled(std::initializer_list<int> numbers, bool enabled) const;

private:
    friend ControlMap BuildControls(QWidget*, std::span<const ControlItem>, const DialogUnits&);
    std::map<int, QWidget*> controls_;
    std::map<int, QButtonGroup*> groups_;
};

// Creates the controls of a table inside parent at their places, chains their keyboard
// order in table order, and answers them by number.
ControlMap BuildControls(QWidget* parent, std::span<const ControlItem> table,
                         const DialogUnits& units);

// A label text as a screen reader says it: without the mnemonic marker and trailing colon.
QString SpokenName(std::string_view text);
