/*
 * Describes one page as a table of controls and hands it to CXvidAdvPage, which is all the code
 * here does. Each input control is built disabled and carries 0 as its id, since nothing here
 * looks it up afterwards.
 */
#include "codecdialogs/CXvidAdvAltCurve.h"

namespace {

constexpr int kPaybackGroup = 1;

constexpr ColumnEntry kDistances[] = {{0, "High bitrate dist (%):"}, {0, "Low bitrate dist (%):"}};
constexpr ColumnEntry kQualityFields[] = {{0, "Min relative quality (%):"},
                                          {0, "Bitrate payback delay:"}};
constexpr ColumnEntry kPaybackMethods[] = {{0, "Bias payback"}, {0, "Proportional payback"}};

// In the column calls one control serves as the pattern and the entries supply the texts, so the
// pattern's own text stays empty. Controls at x 15 and 207 sit 8 units inside the boxes that start
// at 7 and 199.
PageLayout Layout() {
    PageLayout layout;
    layout
        .Add(ControlItem{ControlKind::CheckBox, 0, "Use alternate curve", 15, 10, 150, 10}
                 .Disabled())
        .Add({ControlKind::GroupBox, 0, "Curve", 7, 26, 186, 84})
        .Labelled(ControlItem{ControlKind::DropDownList, 0, "", 103, 42, 82, 13}
                      .WithEntries("Low\nMedium\nHigh")
                      .Disabled(),
                  15, "Curve aggression:")
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 145, 60, 40, 12}.Disabled(), 15,
                        kDistances)
        .Add(ControlItem{ControlKind::CheckBox, 0, "Auto lower distance", 15, 94, 150, 10}
                 .Disabled())
        .Add({ControlKind::GroupBox, 0, "Quality", 199, 26, 178, 84})
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 327, 42, 42, 12}.Disabled(), 207,
                        kQualityFields)
        .Column(ControlItem{ControlKind::RadioButton, 0, "", 207, 78, 150, 10}
                    .InGroup(kPaybackGroup)
                    .Disabled(),
                kPaybackMethods);
    return layout;
}

}  // namespace

// Layout() yields a temporary that lasts until the base constructor returns.
CXvidAdvAltCurve::CXvidAdvAltCurve(QWidget* parent) : CXvidAdvPage(parent, Layout().Table()) {}
