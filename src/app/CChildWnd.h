#pragma once

#include <QMdiSubWindow>

class CDocument;
class DocumentKind;
class ICommandTarget;

// The frame around one view inside the main window: it knows its document and kind, and
// shows the document's title.
class CChildWnd : public QMdiSubWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 370;
    static constexpr int kHeight = 330;

    CChildWnd(DocumentKind& kind, CDocument* document, QWidget* view, bool resizable);

    DocumentKind& kind() const { return kind_; }
    CDocument* GetDocument() const { return document_; }
    // The view as a link of the command route; null when it handles nothing itself.
    ICommandTarget* activeView() const;

private:
    DocumentKind& kind_;
    CDocument* document_;
};

class CSequenceChildWnd : public CChildWnd {
    Q_OBJECT

public:
    CSequenceChildWnd(DocumentKind& kind, CDocument* document, QWidget* view)
        : CChildWnd(kind, document, view, true) {}
};

class CMPEG4ChildWnd : public CChildWnd {
    Q_OBJECT

public:
    CMPEG4ChildWnd(DocumentKind& kind, CDocument* document, QWidget* view)
        : CChildWnd(kind, document, view, true) {}
};

class CMM_MainView;

// The frame of a processing job: it opens at the size of the job's form and plots and can
// be resized, and while the job runs a close cancels the job and takes effect once the run
// has ended.
class CMMChildWnd : public CChildWnd {
    Q_OBJECT

public:
    CMMChildWnd(DocumentKind& kind, CDocument* document, CMM_MainView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
    // At its first showing the frame takes the size of the whole form and plots.
    void showEvent(QShowEvent* event) override;

private:
    CMM_MainView* view_;
    bool fitted_ = false;
};
