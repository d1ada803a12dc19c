/*
 * Builds a page of disabled quantizer fields from a table, which the constructor hands to
 * CXvidAdvPage; no control has a number to be found by.
 */
#include "codecdialogs/CXvidAdvQuant.h"

namespace {

// The lower limits in one column, the upper ones beside them.
constexpr ColumnEntry kLimits[] = {{0, "Min I-frame quantizer:"}, {0, "Min P-frame quantizer:"},
                                   {0, "Min B-frame quantizer:"}, {0, "Max I-frame quantizer:"},
                                   {0, "Max P-frame quantizer:"}, {0, "Max B-frame quantizer:"}};

// The wrap {3, 182} starts a second column at the fourth entry: its field moves from x 111 to 293
// and its label from 15 to 197, back at y 46. The order of kLimits therefore decides which limits
// stand side by side.
PageLayout Layout() {
    PageLayout layout;
    layout
        .Labelled(ControlItem{ControlKind::DropDownList, 0, "", 89, 8, 80, 13}
                      .WithEntries("H.263\nMPEG\nMPEG-Custom")
                      .Disabled(),
                  15, "Quantization type:")
        .Add({ControlKind::GroupBox, 0, "Quantizer restrictions", 7, 30, 370, 66})
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 111, 46, 40, 12}.Disabled(), 15,
                        kLimits, {3, 182})
        .Add(ControlItem{ControlKind::CheckBox, 0, "Adaptive quantization", 15, 104, 150, 10}
                 .Disabled());
    return layout;
}

}  // namespace

CXvidAdvQuant::CXvidAdvQuant(QWidget* parent) : CXvidAdvPage(parent, Layout().Table()) {}
