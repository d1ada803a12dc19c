#pragma once

#include <QWidget>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/ControlTable.h"

class QComboBox;

// One control of a column: its number (0 when nothing refers to it) and its text, which is
// the text of its label in a labelled column and its own text otherwise.
struct ColumnEntry {
    int number;
    std::string_view text;
};

// Where a long column goes on beside itself: after `rows` rows, in a new column `step`
// units to the right. No rows: it never does.
struct ColumnWrap {
    int rows = 0;
    int step = 0;
};

// A page's layout table put together from single rows and from columns of alike controls,
// so that ten rate fields are one column of ten entries, not twenty rows written out. Rows
// stand in keyboard order, as they are added.
class PageLayout {
public:
    PageLayout() = default;
    // A copy's rows would still point at the kept texts of the original; a move keeps them.
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;
    PageLayout(PageLayout&&) = default;
    PageLayout& operator=(PageLayout&&) = default;

    PageLayout& Add(const ControlItem& item);
    // A control named by a label on its left, which starts at labelX and ends just short of
    // the control.
    PageLayout& Labelled(const ControlItem& control, int labelX, std::string_view label);
    // Labelled controls under one another. The first stands where `first` says and has the
    // first entry's number; each next one is a copy a row lower.
    PageLayout& LabelledColumn(const ControlItem& first, int labelX,
                               std::span<const ColumnEntry> entries, ColumnWrap wrap = {});
    // Controls under one another with their own texts, such as check boxes.
    PageLayout& Column(const ControlItem& first, std::span<const ColumnEntry> entries,
                       ColumnWrap wrap = {});
    // The "Apply" button of a page that stores its values on request, in the bottom right
    // corner where every such page has it.
    PageLayout& ApplyButton(int number);
    // Keeps a text made up at run time as long as the layout, for the rows that show it.
    std::string_view Keep(std::string text);

    std::span<const ControlItem> Table() const { return rows_; }

private:
    // The control of a column's row: a copy of the first, moved down and across.
    static ControlItem RowOf(const ControlItem& first, size_t row, ColumnWrap wrap);

    std::vector<ControlItem> rows_;
    // A deque, so earlier texts stay where their rows point when more are kept.
    std::deque<std::string> texts_;
};

// The entries of a campaign's size, "1" to "10"; the chosen place is the size less one.
inline constexpr std::string_view kCampaignSizes = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";

// The entry a drop-down shows. For one that also takes a typed text, that is the entry whose
// text was typed, and -1 when the text matches none.
int ShownEntry(const QComboBox& list);

// A tab page of the advanced encoder dialog, its controls built from its layout table and
// found by number through controls(). The tab control creates the pages, places them and
// asks each with TakeLeave, in tab order, before the dialog closes as confirmed; a page
// that stores its values then, or refuses to let the dialog close, overrides it.
class CXvidAdvPage : public QWidget {
    Q_OBJECT

public:
    enum class LeaveAnswer { Leave, StayOpen };

    const ControlMap& controls() const { return controls_; }

    virtual LeaveAnswer TakeLeave();

    // Gives the keyboard focus to the first control that can take it, as a page that comes
    // into view by a click on its tab does.
    void FocusFirstControl();

protected:
    CXvidAdvPage(QWidget* parent, std::span<const ControlItem> table);

private:
    ControlMap controls_;
};
