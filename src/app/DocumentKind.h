#pragma once

#include <QString>
#include <functional>

class CChildWnd;
class CDocument;

// One document kind: its strings, its menu, and how its document, view and child window
// are made.
class DocumentKind {
public:
    // Fields of the document string, in their order.
    enum DocString {
        kWindowTitle = 0,
        kDocName,
        kFileNewName,
        kFilterName,
        kFilterExt,
        kRegFileTypeId,
        kRegFileTypeName,
    };

    using DocumentFactory = std::function<CDocument*()>;
    // Makes the view of a document and the child window that holds it.
    using WindowFactory = std::function<CChildWnd*(DocumentKind&, CDocument*)>;

    DocumentKind(int resourceId, int menuId, QString docString, DocumentFactory makeDocument,
                 WindowFactory makeWindow);

    int resourceId() const { return resourceId_; }
    int menuId() const { return menuId_; }
    QString GetDocString(DocString field) const;
    // Whether the path's extension is this kind's, without regard to case.
    bool MatchesExtension(const QString& path) const;

    CDocument* CreateDocument() const { return makeDocument_(); }
    CChildWnd* CreateChildWindow(CDocument* document) { return makeWindow_(*this, document); }
    // "Seq1", "Seq2", ... for documents made by New.
    QString NextUntitledTitle();

private:
    int resourceId_;
    int menuId_;
    QString docString_;
    DocumentFactory makeDocument_;
    WindowFactory makeWindow_;
    int untitledCount_ = 0;
};
