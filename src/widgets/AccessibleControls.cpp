/*
 * Gives screen readers custom answers for three controls. Constructing one of them calls
 * RegisterAccessibleControls, which installs ControlInterface as a factory; when Qt needs an
 * interface it passes the class name and the object there, and the matching adapter comes back.
 * The adapters read the live widget on each query, so they hold no value that could go stale, and
 * leave what they do not override to QAccessibleWidget.
 */
#include "widgets/AccessibleControls.h"

#include <QAbstractItemView>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "widgets/CTextProgressCtrl.h"

namespace {

class DropDownInterface : public QAccessibleWidget {
public:
    explicit DropDownInterface(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return list()->currentText();
        }
        // The widget's answer for the name is its accessible name, else its buddy label's text.
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The popup's view is visible only while the list is dropped down, so its visibility gives
        // the expanded state.
        state.expanded = list()->view()->isVisible();
        state.editable = list()->isEditable();
        return state;
    }

    // The typed text of an editable list is its value, not a field of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    // The cast is unchecked: it relies on ControlInterface creating this adapter for CDropDownList
    // objects alone.
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

class ValueLabelInterface : public QAccessibleWidget {
public:
    explicit ValueLabelInterface(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const QString shown = static_cast<QLabel*>(widget())->text();
        if (kind == QAccessible::Name || kind == QAccessible::Value) {
            return shown.isEmpty() ? QString("none") : shown;
        }
        return QAccessibleWidget::text(kind);
    }
};

class ProgressInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressInterface(CTextProgressCtrl* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // QAccessibleValueInterface is the second base, so its part does not start where the
            // object does; the cast adjusts the pointer before void* drops the type.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            // With range 0 to 200, position 50 and no text set, this says "25%" while currentValue
            // gives 50.
            return bar()->DisplayText();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return bar()->GetPos(); }
    // The run moves the bar; nobody else may.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->upper(); }
    QVariant minimumValue() const override { return bar()->lower(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    CTextProgressCtrl* bar() const { return static_cast<CTextProgressCtrl*>(widget()); }
};

QAccessibleInterface* ControlInterface(const QString& className, QObject* object) {
    // The name comes from the meta object, so a control needs Q_OBJECT to be found under its own
    // class name. The null at the end lets Qt go on to other factories and base class names.
    if (className == QLatin1String("CDropDownList")) {
        return new DropDownInterface(static_cast<QComboBox*>(object));
    }
    if (className == QLatin1String("CValueLabel")) {
        return new ValueLabelInterface(static_cast<QLabel*>(object));
    }
    if (className == QLatin1String("CTextProgressCtrl")) {
        return new ProgressInterface(static_cast<CTextProgressCtrl*>(object));
    }
    return nullptr;
}

}  // namespace

void RegisterAccessibleControls() {
    // The static's initialiser runs on the first call only, so making many controls still installs
    // the factory once.
    static const bool registered = [] {
        QAccessible::installFactory(ControlInterface);
        return true;
    }();
    (void)registered;
}

CDropDownList::CDropDownList(QWidget* parent) : QComboBox(parent) {
    RegisterAccessibleControls();
}

CValueLabel::CValueLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    RegisterAccessibleControls();
}
