/*
 * Builds a page of disabled input controls from a table and does nothing else. Layout puts the
 * rows together in four group boxes, and the constructor passes the finished table to
 * CXvidAdvPage, which makes the widgets. Every control has the number 0, so no code can look one
 * up or read it.
 */
#include "codecdialogs/CXvidAdvGlo.h"

namespace {

// The digit printed in an entry equals its place in the list: "3 - Medium" is place 3. An entry
// put in the middle means renumbering those after it, here and in kVhqModes.
constexpr std::string_view kPrecisions =
    "0 - None\n1 - Very Low\n2 - Low\n3 - Medium\n4 - High\n5 - Very High\n6 - Ultra High";
constexpr std::string_view kVhqModes =
    "0 - Off\n1 - Mode Decision\n2 - Limited Search\n3 - Medium Search\n4 - Wide Search";

constexpr ColumnEntry kCodingTools[] = {{0, "Quarter pixel"},
                                        {0, "Global motion compensation"},
                                        {0, "Trellis quantization"},
                                        {0, "Interlaced encoding"}};
// With the number 0, Labelled gives each field its label's text as spoken name. Rows are 12 + 4
// units apart, at 104, 120 and 136, so the last ends at 148, inside the box that ends at 154.
constexpr ColumnEntry kBFrameFields[] = {
    {0, "Max consecutive B-VOPs:"}, {0, "Quantizer ratio (%):"}, {0, "Quantizer offset (%):"}};

PageLayout Layout() {
    PageLayout layout;
    layout.Add({ControlKind::GroupBox, 0, "Motion estimation", 7, 6, 186, 76})
        .Labelled(ControlItem{ControlKind::DropDownList, 0, "", 103, 22, 82, 13}
                      .WithEntries(kPrecisions)
                      .Disabled(),
                  15, "Motion search precision:")
        .Labelled(ControlItem{ControlKind::DropDownList, 0, "", 103, 39, 82, 13}
                      .WithEntries(kVhqModes)
                      .Disabled(),
                  15, "VHQ mode:")
        .Add(ControlItem{ControlKind::CheckBox, 0, "Chroma motion", 15, 60, 80, 10}.Disabled())
        .Add(ControlItem{ControlKind::CheckBox, 0, "Turbo", 99, 60, 80, 10}.Disabled())
        .Add({ControlKind::GroupBox, 0, "Coding tools", 199, 6, 178, 76})
        .Column(ControlItem{ControlKind::CheckBox, 0, "", 207, 22, 160, 10}.Disabled(),
                kCodingTools)
        .Add({ControlKind::GroupBox, 0, "B-VOPs", 7, 88, 186, 66})
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 123, 104, 40, 12}.Disabled(), 15,
                        kBFrameFields)
        .Add({ControlKind::GroupBox, 0, "Stream", 199, 88, 178, 52})
        .Labelled(ControlItem{ControlKind::Edit, 0, "", 299, 104, 60, 12}.Disabled(), 207,
                  "Max key frame interval:")
        .Add(ControlItem{ControlKind::CheckBox, 0, "Packed bitstream", 207, 122, 150, 10}
                 .Disabled());
    return layout;
}

}  // namespace

// The temporary layout lives until the base constructor returns, which covers the building of the
// controls; the table's span must not be used after that.
CXvidAdvGlo::CXvidAdvGlo(QWidget* parent) : CXvidAdvPage(parent, Layout().Table()) {}
