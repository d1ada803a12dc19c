/*
 * Builds the form from a table: each row becomes a widget, is placed by converting dialog units to
 * pixels, and is stored under its number if it has one. The constructor prepares the font, builds
 * the form, hands it to the scroll area and then registers with the document; the destructor
 * withdraws that registration. Other code reaches the widgets through Control() or the two typed
 * pointers set at the end of BuildForm.
 */
#include "app/CMM_MainView.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "widgets/CHScrollListBox.h"
#include "app/CMM_MainDoc.h"
#include "widgets/CTextProgressCtrl.h"

namespace {

enum class ControlKind { Label, Button, Edit, ProgressBar, GroupBox, ListBox };

struct FormControl {
    ControlKind kind;
    int number;  // 0 for the unnumbered static texts and the group box
    const char* text;
    int x, y, width, height;  // dialog units
};

// In keyboard order. The buttons wait for the job's run and setting behaviour; the source
// field is read-only by design.
constexpr FormControl kFormControls[] = {
    {ControlKind::Label, 1001, "Frame 0", 7, 151, 133, 15},
    {ControlKind::Button, 1012, "Dst...", 211, 45, 50, 14},
    {ControlKind::Edit, 1031, "", 7, 27, 258, 14},
    {ControlKind::Edit, 1032, "", 7, 63, 259, 14},
    {ControlKind::ProgressBar, 1029, "", 9, 172, 253, 14},
    {ControlKind::GroupBox, 0, "Multi-Media Processing", 7, 79, 261, 68},
    {ControlKind::Label, 0, "Video Algorithms:", 16, 113, 69, 8},
    {ControlKind::Label, 0, "Audio Algorithms:", 16, 128, 69, 8},
    {ControlKind::Label, 1037, "N/A", 97, 127, 92, 14},
    {ControlKind::Label, 1038, "N/A", 97, 111, 92, 14},
    {ControlKind::Button, 1039, "Start", 189, 151, 37, 14},
    {ControlKind::Button, 1040, "Stop", 228, 151, 37, 14},
    {ControlKind::Label, 0, "Work Mode:", 15, 95, 41, 8},
    {ControlKind::Label, 1041, "N/A", 97, 92, 92, 14},
    {ControlKind::ListBox, 1042, "", 7, 189, 258, 189},
    {ControlKind::Button, 1003, "Setting...", 190, 127, 76, 14},
    {ControlKind::Label, 0, "Source File Type:", 11, 10, 69, 8},
    {ControlKind::Label, 1043, "N/A", 105, 10, 92, 14},
    {ControlKind::Label, 0, "Dst File Type:", 11, 46, 57, 8},
    {ControlKind::Label, 1044, "N/A", 105, 46, 92, 14},
};

// Dialog units follow the font: a quarter of the average character width across, an
// eighth of the character height down.
class DialogUnits {
public:
    // The average is taken over 52 letters: an alphabet string 312 pixels wide gives a base of 6.
    explicit DialogUnits(const QFontMetrics& metrics)
        : baseX_(metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                 52.0),
          baseY_(metrics.height()) {}

    int X(int units) const { return static_cast<int>(std::lround(units * baseX_ / 4.0)); }
    int Y(int units) const { return static_cast<int>(std::lround(units * baseY_ / 8.0)); }
    // Each value is rounded on its own. With bases 6 and 13, the units 7, 27, 258, 14 become 11,
    // 44, 387, 23 pixels.
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

private:
    double baseX_;
    double baseY_;
};

QWidget* MakeControl(const FormControl& control, QWidget* form) {
    switch (control.kind) {
        case ControlKind::Label:
            return new QLabel(control.text, form);
        case ControlKind::Button: {
            auto* button = new QPushButton(control.text, form);
            button->setEnabled(false);
            return button;
        }
        case ControlKind::Edit:
            return new QLineEdit(form);
        case ControlKind::ProgressBar:
            return new CTextProgressCtrl(form);
        case ControlKind::GroupBox:
            return new QGroupBox(control.text, form);
        case ControlKind::ListBox:
            return new CHScrollListBox(form);
    }
    // Each of the six kinds returns above. BuildForm uses the result without a null check, so a
    // new kind needs its own case.
    return nullptr;
}

}  // namespace

CMM_MainView::CMM_MainView(CMM_MainDoc* document, SourceHandover source, QWidget* parent)
    : QScrollArea(parent), document_(document), source_(std::move(source)) {
    auto* form = new QWidget;
    // The form's own font; where it is missing the platform's sans-serif stands in.
    QFont font("MS Sans Serif", 8);
    font.setStyleHint(QFont::SansSerif);
    // Has to come before BuildForm, which measures this font to turn dialog units into pixels.
    form->setFont(font);
    BuildForm(form);
    // The scroll area now owns the form, and with it the widgets that controls_ points to.
    setWidget(form);
    // A view without a document is allowed. A document that is given is not owned here and must
    // outlive the view, because the destructor calls it again.
    if (document_ != nullptr) {
        document_->AddView(this);
    }
}

CMM_MainView::~CMM_MainView() {
    if (document_ != nullptr) {
        document_->RemoveView(this);
    }
}

QWidget* CMM_MainView::Control(int number) const {
    const auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

// Returning false for each command lets it travel on to the next handler in the route.
bool CMM_MainView::OnCommand(int, bool) {
    return false;
}

void CMM_MainView::BuildForm(QWidget* form) {
    const DialogUnits units(form->fontMetrics());
    form->resize(units.X(kFormWidthUnits), units.Y(kFormHeightUnits));
    QWidget* previous = nullptr;
    for (const FormControl& control : kFormControls) {
        QWidget* widget = MakeControl(control, form);
        widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
        // Later siblings are stacked on top, so without this the group box would lie above the
        // widgets made before it.
        if (control.kind == ControlKind::GroupBox) {
            widget->lower();
        }
        // Rows numbered 0 would overwrite one another under a single key, so they stay out of the
        // map.
        if (control.number != 0) {
            controls_[control.number] = widget;
        }
        // Linking each widget to the one before makes the table's row order the Tab order; moving
        // a row moves its stop.
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
    // Indexing the map adds a null entry for an unknown number, so 1031 and 1032 must stay in the
    // table. For 1042 and 1029 a missing row or a different kind leaves the typed pointer null.
    controls_[1031]->setEnabled(false);
    // The destination is taken from the field only once runs exist.
    controls_[1032]->setEnabled(false);
    logList_ = qobject_cast<CHScrollListBox*>(controls_[1042]);
    progressBar_ = qobject_cast<CTextProgressCtrl*>(controls_[1029]);
}
