/*
 * Builds a page of disabled two-pass controls from a table, which the constructor hands to
 * CXvidAdvPage; with no numbers on them, nothing can read or change them later.
 */
#include "codecdialogs/CXvidAdvTwoPass.h"

namespace {

constexpr int kPassGroup = 1;

constexpr ColumnEntry kPasses[] = {{0, "First pass"}, {0, "Second pass"}};
// Serves as the pattern for both radio buttons: Column copies it, replaces number and text, and
// keeps the group and the disabled state. The second copy stands at y 22 + 10 + 4 = 36.
constexpr ControlItem kFirstPassButton =
    ControlItem{ControlKind::RadioButton, 0, "", 15, 22, 160, 10}.InGroup(kPassGroup).Disabled();
constexpr ColumnEntry kCurveFields[] = {{0, "Key frame boost (%):"},
                                        {0, "Overflow control strength (%):"},
                                        {0, "Max overflow improvement (%):"},
                                        {0, "Max overflow degradation (%):"}};

// The four curve fields stand 16 units apart from 22 to 70, so the last ends at 82, inside the box
// that ends at 90.
PageLayout Layout() {
    PageLayout layout;
    layout.Add({ControlKind::GroupBox, 0, "Pass", 7, 6, 186, 68})
        .Column(kFirstPassButton, kPasses)
        .Labelled(ControlItem{ControlKind::Edit, 0, "", 55, 54, 102, 12}.Disabled(), 15,
                  "Stats file:")
        .Add(ControlItem{ControlKind::Button, 0, "...", 161, 53, 24, 14}
                 .Named("Choose the stats file")
                 .Disabled())
        .Add({ControlKind::GroupBox, 0, "Second pass curve", 199, 6, 178, 84})
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 325, 22, 44, 12}.Disabled(), 207,
                        kCurveFields);
    return layout;
}

}  // namespace

CXvidAdvTwoPass::CXvidAdvTwoPass(QWidget* parent) : CXvidAdvPage(parent, Layout().Table()) {}
