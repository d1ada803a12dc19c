#include "widgets/CHScrollListBox.h"

#include <QDir>
#include <QGuiApplication>
#include <QScrollBar>
#include <algorithm>

CHScrollListBox::CHScrollListBox(QWidget* parent, bool useTabStops)
    : QListWidget(parent), useTabStops_(useTabStops) {
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The bar stays, disabled while nothing is wider than the list: a bar that came and
    // went with the range would resize the viewport, and the item view, which derives a
    // slightly different range of its own, would take it away again without end.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int CHScrollListBox::AddString(const QString& text) {
    addItem(text);
    WidenFor(text);
    return count() - 1;
}

int CHScrollListBox::InsertString(int index, const QString& text) {
    if (index < -1 || index > count()) {
        return -1;
    }
    const int row = index == -1 ? count() : index;
    insertItem(row, text);
    WidenFor(text);
    return row;
}

int CHScrollListBox::DeleteString(int index) {
    if (index < 0 || index >= count()) {
        return -1;
    }
    delete takeItem(index);
    RecomputeExtent();
    return count();
}

int CHScrollListBox::Dir(const QString& folder, const QString& wildcard) {
    const QStringList names = QDir(folder).entryList({wildcard}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        return -1;
    }
    addItems(names);
    RecomputeExtent();
    return count() - 1;
}

void CHScrollListBox::ResetContent() {
    clear();
    SetHorizontalExtent(0);
}

int CHScrollListBox::LineWidth(const QString& text) const {
    const QFontMetrics metrics = fontMetrics();
    if (useTabStops_) {
        return metrics.boundingRect(QRect(), Qt::TextExpandTabs | Qt::TextSingleLine, text)
                   .width() +
               2;
    }
    return metrics.horizontalAdvance(text) + 3;
}

void CHScrollListBox::updateGeometries() {
    QListWidget::updateGeometries();
    // The scroll range is the extent, not what the item view would derive on its own.
    QScrollBar* bar = horizontalScrollBar();
    const int visible = viewport()->width();
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, horizontalExtent_ - visible));
}

void CHScrollListBox::SetHorizontalExtent(int extent) {
    horizontalExtent_ = extent;
    updateGeometries();
}

void CHScrollListBox::WidenFor(const QString& text) {
    const int width = LineWidth(text);
    if (width > horizontalExtent_) {
        SetHorizontalExtent(width);
    }
}

void CHScrollListBox::RecomputeExtent() {
    if (count() == 0) {
        SetHorizontalExtent(0);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        widest = std::max(widest, LineWidth(item(row)->text()));
    }
    QGuiApplication::restoreOverrideCursor();
    SetHorizontalExtent(widest);
}
