#include "codecdialogs/CXvidFeatureGroup.h"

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
    pages_ = {new CXvidAdvGlo(this),     new CXvidAdvSinglePass(services.profile, this),
              new CXvidAdvTwoPass(this), new CXvidAdvGopStruct(services.profile, this),
              new CXvidAdvQuant(this),   new CXvidAdvAltCurve(this),
              new CXvidAdvCredits(this), new CXvidAdvDebug(services, this)};
    const QRect area = PageArea();
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setAccessibleName(kTabTexts[i]);
        pages_[i]->setGeometry(area);
        pages_[i]->hide();
    }
    ShowPage(kGlobal);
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
