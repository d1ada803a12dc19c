#include "codecdialogs/CXvidAdvPage.h"

#include <QComboBox>

#include "widgets/DialogUnits.h"

namespace {

// Rows of a column stand this far below one another, beyond the height of their control.
constexpr int kRowGap = 4;
// A label's text is 8 units high; this centres it on an edit or drop-down of its row.
constexpr int kLabelDrop = 2;
constexpr int kLabelHeight = 8;
constexpr int kLabelGap = 2;

}  // namespace

PageLayout& PageLayout::Add(const ControlSpec& spec) {
    rows_.push_back(spec);
    return *this;
}

PageLayout& PageLayout::Labelled(const ControlSpec& control, int labelX, std::string_view label) {
    ControlSpec caption{ControlKind::Label,
                        0,
                        label,
                        labelX,
                        control.y + kLabelDrop,
                        control.x - kLabelGap - labelX,
                        kLabelHeight};
    ControlSpec named = control;
    if (control.number != 0) {
        caption = caption.Naming(control.number);
    } else {
        // Nothing refers to it, so no label can name it by number: it carries the label's
        // text as its spoken name instead.
        named.text = label;
    }
    rows_.push_back(caption);
    rows_.push_back(named);
    return *this;
}

PageLayout& PageLayout::LabelledColumn(const ControlSpec& first, int labelX,
                                       std::span<const ColumnEntry> entries) {
    ControlSpec control = first;
    for (const ColumnEntry& entry : entries) {
        control.number = entry.number;
        Labelled(control, labelX, entry.text);
        control.y += first.height + kRowGap;
    }
    return *this;
}

PageLayout& PageLayout::Column(const ControlSpec& first, std::span<const ColumnEntry> entries) {
    ControlSpec control = first;
    for (const ColumnEntry& entry : entries) {
        control.number = entry.number;
        control.text = entry.text;
        rows_.push_back(control);
        control.y += first.height + kRowGap;
    }
    return *this;
}

std::string_view PageLayout::Keep(std::string text) {
    return texts_.emplace_back(std::move(text));
}

int ShownEntry(const QComboBox& list) {
    if (!list.isEditable()) {
        return list.currentIndex();
    }
    return list.findText(list.currentText(), Qt::MatchExactly);
}

CXvidAdvPage::CXvidAdvPage(QWidget* parent, std::span<const ControlSpec> table) : QWidget(parent) {
    setFont(DialogUnits::DialogFont());
    controls_ = BuildControls(this, table, DialogUnits(font()));
}

CXvidAdvPage::LeaveAnswer CXvidAdvPage::TakeLeave() {
    return LeaveAnswer::Leave;
}

void CXvidAdvPage::FocusFirstControl() {
    // The controls are the page's children in the order of its table, which is also the
    // keyboard order.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) != 0) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
