/*
 * Checks three drawing-related widget helpers by measuring what they report and reading back the
 * pixels they paint. The list box tests compare its horizontal extent with font metrics after each
 * change of content. The progress bar tests share a fixture that gives every part its own colour,
 * so that counting exact colours tells what was painted where. The last test follows an off-screen
 * painter whose content reaches the target only when it is destroyed.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/CHScrollListBox.h"
#include "widgets/CMemDC.h"
#include "widgets/CTextProgressCtrl.h"

namespace {

int TextWidth(const QWidget& widget, const QString& text) {
    return widget.fontMetrics().horizontalAdvance(text);
}

TEST(CHScrollListBox, ExtentFollowsTheWidestLine) {
    CHScrollListBox list;
    list.resize(60, 120);
    list.show();
    const QString longLine(80, 'W');
    EXPECT_EQ(list.AddString("abc"), 0);
    // The extent is the widest text plus 3 pixels, taken in the list's own font so that the test
    // holds on any system.
    EXPECT_EQ(list.GetHorizontalExtent(), TextWidth(list, "abc") + 3);
    EXPECT_EQ(list.AddString(longLine), 1);
    EXPECT_EQ(list.GetHorizontalExtent(), TextWidth(list, longLine) + 3);
    // The scroll range lets the long line come fully into view.
    EXPECT_EQ(list.horizontalScrollBar()->maximum(),
              TextWidth(list, longLine) + 3 - list.viewport()->width());
    EXPECT_EQ(list.InsertString(0, "de"), 0);
    EXPECT_EQ(list.GetHorizontalExtent(), TextWidth(list, longLine) + 3);
    // DeleteString returns the number of lines left, here "de" and "abc". The widest line is gone,
    // so the extent has to be found again among the rest.
    EXPECT_EQ(list.DeleteString(2), 2);
    EXPECT_EQ(list.GetHorizontalExtent(), TextWidth(list, "abc") + 3);
    // An index outside the list changes nothing and gives -1, for deleting as for inserting.
    EXPECT_EQ(list.DeleteString(7), -1);
    EXPECT_EQ(list.InsertString(9, "x"), -1);
    list.ResetContent();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    list.AddString(longLine);
    // Removing the last line leaves 0 lines and also takes the extent back to 0, without the
    // margin of 3.
    EXPECT_EQ(list.DeleteString(0), 0);
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
}

TEST(CHScrollListBox, TabStopsAreExpandedAndCountTwoPixels) {
    CHScrollListBox list(nullptr, true);
    list.AddString("a\tb");
    const int expanded = list.fontMetrics()
                             .boundingRect(QRect(), Qt::TextExpandTabs | Qt::TextSingleLine, "a\tb")
                             .width();
    EXPECT_EQ(list.GetHorizontalExtent(), expanded + 2);
    // Guards the comparison above: if the tab had no width, expanded and plain text would measure
    // alike.
    EXPECT_GT(expanded, TextWidth(list, "ab"));
}

TEST(CHScrollListBox, DirectoryListingAddsMatchingNames) {
    QTemporaryDir folder;
    for (const char* name : {"b.yuv", "a.yuv", "c.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CHScrollListBox list;
    // Dir returns the index of the last name it added, so two matches in an empty list give 1; no
    // match gives -1.
    EXPECT_EQ(list.Dir(folder.path(), "*.yuv"), 1);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), "a.yuv");
    EXPECT_EQ(list.GetHorizontalExtent(), TextWidth(list, "a.yuv") + 3);
    EXPECT_EQ(list.Dir(folder.path(), "*.none"), -1);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // Returning false passes the event on, so the watched widget still paints.
        return false;
    }
};

class TextProgressTest : public testing::Test {
protected:
    TextProgressTest() {
        progress.SetBarColour(Qt::red);
        progress.SetBackColour(Qt::white);
        progress.SetTextColour(Qt::blue);
        progress.SetTextOverBarColour(Qt::yellow);
        // With a width of 200, one percent is two pixels, which keeps the expected bar widths
        // whole.
        progress.resize(200, 24);
    }

    QImage Painted() {
        QImage image(progress.size(), QImage::Format_RGB32);
        // Magenta is none of the bar's colours, so any of it left afterwards marks pixels the
        // widget did not paint.
        image.fill(Qt::magenta);
        // Empty render flags leave out the window background and the children, so the image holds
        // only the widget's own painting.
        progress.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    static int Count(const QImage& image, QRect area, QColor colour) {
        int found = 0;
        // QRect's bottom() and right() are the last row and column inside the area, hence the
        // inclusive comparisons.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                found += image.pixelColor(x, y) == colour ? 1 : 0;
            }
        }
        return found;
    }

    CTextProgressCtrl progress;
};

TEST_F(TextProgressTest, HalfWayShowsTheInvertedPercentage) {
    // Before the bar is shown, SetPos refuses with -1 and stores nothing: the same call after
    // show() returns the previous position, which is still 0.
    EXPECT_EQ(progress.SetPos(50), -1);
    progress.show();
    EXPECT_EQ(progress.SetPos(50), 0);
    EXPECT_EQ(progress.DisplayText(), "50%");
    const QImage image = Painted();
    const QRect done(0, 0, 100, 24);
    const QRect rest(100, 0, 100, 24);
    EXPECT_EQ(Count(image, image.rect(), Qt::magenta), 0);
    // Each half has 2400 pixels. The bound of 1500 leaves room for the text and its smoothed
    // edges, whose mixed colours match none of the four.
    EXPECT_GT(Count(image, done, Qt::red), 1500);
    EXPECT_GT(Count(image, rest, Qt::white), 1500);
    // The text straddles the edge: yellow over the bar, blue over the rest, never swapped.
    EXPECT_GT(Count(image, done, Qt::yellow), 0);
    EXPECT_GT(Count(image, rest, Qt::blue), 0);
    EXPECT_EQ(Count(image, done, Qt::blue), 0);
    EXPECT_EQ(Count(image, rest, Qt::yellow), 0);
    EXPECT_EQ(Count(image, rest, Qt::red), 0);
}

TEST_F(TextProgressTest, PercentageIsTruncated) {
    progress.show();
    progress.SetRange(0, 1000);
    progress.SetPos(999);
    // 999 of 1000 is 99.9 percent, shown as 99.
    EXPECT_EQ(progress.DisplayText(), "99%");
    progress.SetRange(-100, 100);
    progress.SetPos(-100);
    EXPECT_EQ(progress.DisplayText(), "0%");
    // Positions beyond the range are not clamped: (300 + 100) / 200 gives 200 percent.
    progress.SetPos(300);
    EXPECT_EQ(progress.DisplayText(), "200%");
}

TEST_F(TextProgressTest, RepaintsOnlyWhenTheBarWidthChanges) {
    progress.show();
    // The paints caused by showing the window have to be over before the counter is installed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    PaintCounter counter;
    progress.installEventFilter(&counter);
    progress.SetRange(0, 1000);
    progress.SetPos(500);  // first position after showing: repaint
    const int afterFirst = counter.paints;
    EXPECT_GE(afterFirst, 1);
    progress.SetPos(501);  // 100.2 pixels: still 100
    // The count is read without running the event loop, so a repaint has to happen inside SetPos
    // itself to be seen.
    EXPECT_EQ(counter.paints, afterFirst);
    progress.SetPos(505);  // 101 pixels
    EXPECT_EQ(counter.paints, afterFirst + 1);
    EXPECT_EQ(progress.SetStep(10), 1);
    // StepIt returns the position it leaves. 515 is a bar of 103 pixels after 101, so this step
    // repaints.
    EXPECT_EQ(progress.StepIt(), 505);
    EXPECT_EQ(progress.GetPos(), 515);
    EXPECT_EQ(counter.paints, afterFirst + 2);
    // A new size forgets the width, so the next position repaints.
    progress.resize(300, 24);
    // Taken after the resize, so that a paint caused by the resize itself is not counted. The
    // position set next is the old one, and still repaints.
    const int afterResize = counter.paints;
    progress.SetPos(515);
    EXPECT_EQ(counter.paints, afterResize + 1);
}

TEST_F(TextProgressTest, EmptyRangePaintsNothing) {
    progress.show();
    // A range of no length and a reversed one: neither gives a usable percentage, so the bar
    // leaves all pixels alone.
    for (const auto& [lower, upper] : {std::pair{5, 5}, std::pair{10, 0}}) {
        progress.SetRange(lower, upper);
        EXPECT_GE(progress.SetPos(5), 0);
        const QImage image = Painted();
        EXPECT_EQ(Count(image, image.rect(), Qt::magenta), image.width() * image.height());
    }
}

TEST(CMemDC, DrawingLandsInTargetCoordinatesOnlyInsideTheClipBox) {
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        // The clip box covers columns 10 to 29 and rows 5 to 14, which the corner checks below
        // rely on. Declared after the painter, the CMemDC is destroyed first and can still copy
        // its buffer through it.
        CMemDC memDC(painter, QRect(10, 5, 20, 10));
        EXPECT_TRUE(memDC.IsOffscreen());
        memDC.painter().fillRect(QRect(0, 0, 40, 30), Qt::green);
        // This small square tests the offset: drawn without translation into the buffer, it would
        // land at (22, 11) in the target.
        memDC.painter().fillRect(QRect(12, 6, 2, 2), Qt::red);
        // Nothing reaches the target before the CMemDC goes.
        EXPECT_EQ(target.pixelColor(15, 10), QColor(Qt::black));
    }
    EXPECT_EQ(target.pixelColor(10, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(29, 14), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(12, 6), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(9, 5), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(30, 14), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(10, 15), QColor(Qt::black));
}

}  // namespace
