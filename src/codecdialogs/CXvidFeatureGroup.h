#pragma once

#include <QTabBar>
#include <array>

#include "codecdialogs/DialogServices.h"

class CXvidAdvPage;

// The tab control of the advanced encoder dialog: one tab a page, the pages children of the
// dialog laid over the area under the tabs, one of them shown at a time. It opens as it is
// made, at its place in the dialog; before the dialog closes as confirmed, TakeLeave asks
// the pages whether it may.
class CXvidFeatureGroup : public QTabBar {
    Q_OBJECT

public:
    static constexpr int kPageCount = 8;
    // The tabs in their order; the same numbers find the pages.
    enum PageIndex {
        kGlobal,
        kSinglePass,
        kTwoPass,
        kGopStructure,
        kQuantization,
        kAltCurve,
        kCredits,
        kDebug
    };

    // Inserts the tabs, creates the pages (each loads its values then), places them and
    // shows the first.
    CXvidFeatureGroup(DialogServices services, const QRect& place, QWidget* parent);

    // Asks each page in tab order to take leave; false as soon as one keeps the dialog open.
    bool TakeLeave();

    CXvidAdvPage* page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int shownPage() const { return shownPage_; }
    // The neighbouring page comes into view, the next for a step of 1, the previous for -1,
    // round from the last to the first; the focus goes to the tabs, to turn on.
    void TurnPage(int step);
    // Where every page stands, in this control's coordinates: from the left edge of the first
    // tab and a pixel below it, to a pixel short of the control's right and bottom edges.
    QRect PageArea() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Focus { ToPage, Stays };
    // After the tab bar has handled an event: the page of the tab now current comes into view.
    void FollowCurrentTab(Focus focus);
    void ShowPage(int index);

    std::array<CXvidAdvPage*, kPageCount> pages_{};
    int shownPage_ = -1;
};
