#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class CChildWnd;
class CDocument;

// What the first bytes of a file say it holds, for a file whose extension names no kind:
// MPEG-4 start codes or a container's signature (MP4, AVI) make a stream, so that a stream
// is never shown as raw samples; anything else, a YUV4MPEG2 header included, is a sequence.
enum class ContentKind { Sequence, Mpeg4Stream };
ContentKind KindByContent(const QByteArray& head);
// How many bytes of a file KindByContent looks at.
inline constexpr int kContentHeadBytes = 12;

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
