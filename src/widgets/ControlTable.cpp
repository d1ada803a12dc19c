#include "widgets/ControlTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "widgets/AccessibleControls.h"
#include "widgets/CHScrollListBox.h"
#include "widgets/CTextProgressCtrl.h"
#include "widgets/DialogUnits.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList Entries(std::string_view entries) {
    // Splitting an empty text would give one empty entry instead of none.
    if (entries.empty()) {
        return {};
    }
    return Text(entries).split('\n');
}

QWidget* MakeControl(const ControlItem& item, QWidget* parent) {
    const QString text = Text(item.text);
    switch (item.kind) {
        case ControlKind::Label:
            // A numbered label with a name of its own shows a value; other labels name
            // controls or say what is around them.
            if (item.number != 0 && !item.accessibleName.empty() && item.buddy == 0) {
                return new CValueLabel(text, parent);
            }
            return new QLabel(text, parent);
        case ControlKind::Button: {
            auto* button = new QPushButton(text, parent);
            // Enter presses the OK button (number 1) only, as in a dialog of the platform.
            button->setAutoDefault(false);
            button->setDefault(item.number == 1);
            return button;
        }
        case ControlKind::Edit:
            return new QLineEdit(parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::RadioButton: {
            auto* button = new QRadioButton(text, parent);
            // A grouped button leaves the exclusion to its group, and keeps the automatic
            // exclusion only so that screen readers hear a radio button, not a check box.
            button->setAutoExclusive(item.radioGroup != 0);
            return button;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::DropDownList:
        case ControlKind::DropDown: {
            auto* list = new CDropDownList(parent);
            list->addItems(Entries(item.entries));
            list->setEditable(item.kind == ControlKind::DropDown);
            if (list->isEditable()) {
                // A typed text stays a text: it never becomes an entry of the list.
                list->setInsertPolicy(QComboBox::NoInsert);
            }
            return list;
        }
        case ControlKind::ListBox:
            return new CHScrollListBox(parent);
        case ControlKind::ProgressBar:
            return new CTextProgressCtrl(parent);
    }
    return nullptr;
}

bool ShowsItsText(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
            return true;
        default:
            return false;
    }
}

// A control that shows its text is named by it, so that what a user sees is what a user can
// say or search for; the table's own name for it becomes its description, saying what it
// does. A label's text can change (a value label shows a value), so its name is left to
// follow the text. Other controls show no text of their own: the table's name or text names
// them.
void NameForScreenReaders(const ControlItem& item, QWidget* control) {
    if (ShowsItsText(item.kind)) {
        if (item.kind != ControlKind::Label) {
            control->setAccessibleName(SpokenName(item.text));
        }
        control->setAccessibleDescription(Text(item.accessibleName));
    } else if (!item.accessibleName.empty()) {
        control->setAccessibleName(Text(item.accessibleName));
    } else if (!item.text.empty()) {
        control->setAccessibleName(SpokenName(item.text));
    }
}

}  // namespace

// "Save &As:" becomes "Save As". Every ampersand goes, but only one colon, and only at the end.
QString SpokenName(std::string_view text) {
    QString name = Text(text);
    name.remove('&');
    name = name.trimmed();
    if (name.endsWith(':')) {
        name.chop(1);
    }
    return name;
}

QWidget* ControlMap::operator[](int number) const {
    // Looked up with find, so asking for an unknown number gives null and adds no entry.
    const auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

QButtonGroup* ControlMap::RadioGroup(int group) const {
    const auto found = groups_.find(group);
    return found == groups_.end() ? nullptr : found->second;
}

void ControlMap::OnClicked(int number, const std::function<void()>& handler) const {
    auto* button = Get<QAbstractButton>(number);
    Q_ASSERT(button != nullptr);
    // The button is also the context object, so the connection ends with it. The lambda holds its
    // own copy of the handler and drops the signal's checked argument.
    QObject::connect(button, &QAbstractButton::clicked, button, [handler] { handler(); });
}

void ControlMap::SetEnabled(std::initializer_list<int> numbers, bool enabled) const {
    for (const int number : numbers) {
        // Numbers without a control are skipped.
        if (QWidget* control = (*this)[number]) {
            control->setEnabled(enabled);
        }
    }
}

ControlMap BuildControls(QWidget* parent, std::span<const ControlItem> table,
                         const DialogUnits& units) {
    ControlMap map;
    std::map<int, QLabel*> labels;
    QWidget* previous = nullptr;
    for (const ControlItem& item : table) {
        QWidget* control = MakeControl(item, parent);
        control->setGeometry(units.Rect(item.x, item.y, item.width, item.height));
        control->setEnabled(!item.disabled);
        if (item.kind == ControlKind::GroupBox) {
            // A frame around other controls: it must not cover them.
            control->lower();
        }
        NameForScreenReaders(item, control);
        if (item.kind == ControlKind::RadioButton && item.radioGroup != 0) {
            QButtonGroup*& group = map.groups_[item.radioGroup];
            if (group == nullptr) {
                group = new QButtonGroup(parent);
                group->setExclusive(true);
            }
            group->addButton(qobject_cast<QRadioButton*>(control),
                             static_cast<int>(group->buttons().size()));
        }
        if (item.kind == ControlKind::Label && item.buddy != 0) {
            labels[item.buddy] = qobject_cast<QLabel*>(control);
        }
        if (item.number != 0) {
            map.controls_[item.number] = control;
        }
        if (item.kind != ControlKind::Label && item.kind != ControlKind::GroupBox) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, control);
            }
            previous = control;
        }
    }
    for (const auto& [buddy, label] : labels) {
        if (QWidget* control = map[buddy]) {
            label->setBuddy(control);
            if (control->accessibleName().isEmpty()) {
                control->setAccessibleName(SpokenName(label->text().toStdString()));
            }
        }
    }
    return map;
}
