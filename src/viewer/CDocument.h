#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "viewer/ICommandTarget.h"

class QWidget;
class IUserMessages;

// What every document kind shares: its path and title, its views, and its place on the
// command route after the active view. A document lives as long as it has a view.
class CDocument : public QObject, public ICommandTarget {
    Q_OBJECT

public:
    explicit CDocument(QObject* parent = nullptr);
    ~CDocument() override;

    // Opens the document from a file; on false no window is made.
    virtual bool OnOpenDocument(const QString& path) = 0;
    // Lets go of what the document read or holds open.
    virtual void DeleteContents() {}

    bool OnCommand(int command, bool execute) override;

    const QString& pathName() const { return pathName_; }
    const QString& title() const { return title_; }
    void SetTitle(const QString& title);

    const std::vector<QWidget*>& views() const { return views_; }
    void AddView(QWidget* view);
    void RemoveView(QWidget* view);
    // Asks every view to paint again.
    void UpdateAllViews();

signals:
    void ViewsChanged();
    void LastViewClosed(CDocument* document);
    void AllViewsUpdated();

protected:
    // The framework's part of opening: the file must be readable. On failure the user is
    // told in the framework's words and the path is not recorded.
    bool RecordPath(const QString& path, IUserMessages& messages);

private:
    QString pathName_;
    QString title_;
    std::vector<QWidget*> views_;
};
