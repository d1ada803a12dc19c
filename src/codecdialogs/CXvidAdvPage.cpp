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

PageLayout& PageLayout::Add(const ControlItem& item) {
    rows_.push_back(item);
    return *this;
}

PageLayout& PageLayout::Labelled(const ControlItem& control, int labelX, std::string_view label) {
    ControlItem caption{ControlKind::Label,
                        0,
                        label,
                        labelX,
                        control.y + kLabelDrop,
                        control.x - kLabelGap - labelX,
                        kLabelHeight};
    ControlItem named = control;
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

PageLayout& PageLayout::LabelledColumn(const ControlItem& first, int labelX,
                                       std::span<const ColumnEntry> entries, ColumnWrap wrap) {
    for (size_t row = 0; row < entries.size(); ++row) {
        ControlItem control = RowOf(first, row, wrap);
        control.number = entries[row].number;
        Labelled(control, labelX + control.x - first.x, entries[row].text);
    }
    return *this;
}

PageLayout& PageLayout::Column(const ControlItem& first, std::span<const ColumnEntry> entries,
                               ColumnWrap wrap) {
    for (size_t row = 0; row < entries.size(); ++row) {
        ControlItem control = RowOf(first, row, wrap);
        control.number = entries[row].number;
        control.text = entries[row].text;
        rows_.push_back(control);
    }
    return *this;
}

PageLayout& PageLayout::ApplyButton(int number) {
    return Add({ControlKind::Button, number, "Apply", 327, 202, 50, 14});
}

ControlItem PageLayout::RowOf(const ControlItem& first, size_t row, ColumnWrap wrap) {
    const size_t rows = wrap.rows > 0 ? static_cast<size_t>(wrap.rows) : row + 1;
    ControlItem control = first;
    control.x += static_cast<int>(row / rows) * wrap.step;
    control.y += static_cast<int>(row % rows) * (first.height + kRowGap);
    return control;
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

CXvidAdvPage::CXvidAdvPage(QWidget* parent, std::span<const ControlItem> table) : QWidget(parent) {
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
