#pragma once

#include <QListWidget>
#include <QString>

// A list box whose horizontal scroll range follows its widest line, so every line can be
// scrolled fully into view and the range shrinks again when long lines go.
class CHScrollListBox : public QListWidget {
    Q_OBJECT

public:
    explicit CHScrollListBox(QWidget* parent = nullptr, bool useTabStops = false);

    // The list box operations; each returns the index of the line, or -1 on error.
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    // The number of lines left, or -1 for an index outside the list.
    int DeleteString(int index);
    // Adds the names of the files in a folder that match a wildcard such as "*.yuv"; the
    // index of the last name added, or -1 when none matched.
    int Dir(const QString& folder, const QString& wildcard);
    void ResetContent();

    int GetHorizontalExtent() const { return horizontalExtent_; }
    // Width of one line as the extent counts it.
    int LineWidth(const QString& text) const;

protected:
    void updateGeometries() override;

private:
    void SetHorizontalExtent(int extent);
    void WidenFor(const QString& text);
    void RecomputeExtent();

    bool useTabStops_;
    int horizontalExtent_ = 0;
};
