#include "codecdialogs/CXvidFeatureGroup.h"

#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include "codecdialogs/CXvidAdvAltCurve.h"
#include "codecdialogs/CXvidAdvCredits.h"
#include "codecdialogs/CXvidAdvDebug.h"
#include "codecdialogs/CXvidAdvGlo.h"
#include "codecdialogs/CXvidAdvGopStruct.h"
#include "codecdialogs/CXvidAdvQuant.h"
#include "codecdialogs/CXvidAdvSinglePass.h"
#include "codecdialogs/CXvidAdvTwoPass.h"

namespace {

constexpr std::array<const char*, CXvidFeatureGroup::kPageCount> kTabTexts = {
    "Global",       "Single Pass", "Two Pass", "GOP structure",
    "Quantization", "Alt. Curve",  "Credits",  "Debug"};

}  // namespace

CXvidFeatureGroup::CXvidFeatureGroup(DialogServices services, const QRect& place, QWidget* parent)
    : QTabBar(parent) {
    setGeometry(place);
    // The tabs keep their own widths, and the area under them belongs to the pages, with the
    // frame this control draws around them in place of a base line.
    setExpanding(false);
    setDrawBase(false);
    setAccessibleName("Advanced settings");
    for (const char* text : kTabTexts) {
        addTab(text);
    }
    // The pages are the dialog's, laid over the area under the tabs: the accessibility bridge
    // walks a tab bar's tabs only, so pages inside it would be out of a screen reader's reach.
    pages_ = {new CXvidAdvGlo(parent),     new CXvidAdvSinglePass(services.profile, parent),
              new CXvidAdvTwoPass(parent), new CXvidAdvGopStruct(services.profile, parent),
              new CXvidAdvQuant(parent),   new CXvidAdvAltCurve(parent),
              new CXvidAdvCredits(parent), new CXvidAdvDebug(services, parent)};
    const QRect area = PageArea().translated(pos());
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setAccessibleName(kTabTexts[i]);
        pages_[i]->setGeometry(area);
        pages_[i]->hide();
    }
    ShowPage(kGlobal);
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere in the dialog, as in a tab
    // control of the platform.
    const auto turnPages = [this, parent](const QKeySequence& keys, int step) {
        auto* shortcut = new QShortcut(keys, parent);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { TurnPage(step); });
    };
    turnPages(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    turnPages(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
}

void CXvidFeatureGroup::TurnPage(int step) {
    setCurrentIndex((currentIndex() + step + count()) % count());
    FollowCurrentTab(Focus::Stays);
    setFocus(Qt::TabFocusReason);
}

bool CXvidFeatureGroup::TakeLeave() {
    for (CXvidAdvPage* asked : pages_) {
        if (asked->TakeLeave() == CXvidAdvPage::LeaveAnswer::StayOpen) {
            return false;
        }
    }
    return true;
}

QRect CXvidFeatureGroup::PageArea() const {
    const QRect first = tabRect(0);
    const int left = first.left();
    // The first tab's bottom edge, as the first row of pixels below the tab.
    const int bottom = first.top() + first.height();
    return {left, bottom + 1, width() - left - 1, height() - bottom - 2};
}

void CXvidFeatureGroup::mousePressEvent(QMouseEvent* event) {
    QTabBar::mousePressEvent(event);
    FollowCurrentTab(Focus::ToPage);
}

void CXvidFeatureGroup::keyPressEvent(QKeyEvent* event) {
    QTabBar::keyPressEvent(event);
    // The arrow keys step through the tabs; the focus stays on them so they can step on.
    FollowCurrentTab(Focus::Stays);
}

void CXvidFeatureGroup::wheelEvent(QWheelEvent* event) {
    QTabBar::wheelEvent(event);
    FollowCurrentTab(Focus::Stays);
}

void CXvidFeatureGroup::FollowCurrentTab(Focus focus) {
    if (currentIndex() < 0 || currentIndex() == shownPage_) {
        return;
    }
    ShowPage(currentIndex());
    if (focus == Focus::ToPage) {
        page(shownPage_)->FocusFirstControl();
    }
}

void CXvidFeatureGroup::ShowPage(int index) {
    if (shownPage_ >= 0) {
        page(shownPage_)->hide();
    }
    page(index)->show();
    shownPage_ = index;
}

void CXvidFeatureGroup::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    const QRect first = tabRect(0);
    const int rowBottom = first.top() + first.height();
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.shape = shape();
    frame.rect = rect().adjusted(
        0, rowBottom - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this), 0, 0);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
    // The style joins the chosen tab to the frame with a fill that reaches far below the tab,
    // which a tab widget's separate tab bar clips away; here the pages share the widget with
    // the tabs, so the tabs are drawn clipped to their row.
    painter.setClipRect(0, 0, width(), rowBottom);
    const auto drawTab = [this, &painter](int index) {
        QStyleOptionTab tab;
        initStyleOption(&tab, index);
        painter.drawControl(QStyle::CE_TabBarTab, tab);
    };
    for (int index = 0; index < count(); ++index) {
        if (index != currentIndex()) {
            drawTab(index);
        }
    }
    // Last, as the chosen tab overlaps its neighbours.
    if (currentIndex() >= 0) {
        drawTab(currentIndex());
    }
}
