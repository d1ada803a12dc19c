/*
 * Frames a view in an MDI subwindow that is deleted when it closes. The job frame adds two steps
 * of its own: it sizes itself around its form once, and it asks the view before letting a close
 * through.
 */
#include "app/CChildWnd.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPointer>

#include "app/ToolbarIcons.h"
#include "jobform/CMM_MainView.h"
#include "viewer/CDocument.h"
#include "viewer/ICommandTarget.h"

CChildWnd::CChildWnd(DocumentKind& kind, CDocument* document, QWidget* view, bool resizable)
    : kind_(kind), document_(document) {
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (!resizable) {
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ToolbarIcons::Application());
    setWidget(view);
    resize(kWidth, kHeight);
    if (!resizable) {
        setFixedSize(kWidth, kHeight);
    }
}

ICommandTarget* CChildWnd::activeView() const {
    // A sideways cast from the widget to the command interface; it also gives null when the frame
    // holds no widget.
    return dynamic_cast<ICommandTarget*>(widget());
}

CMMChildWnd::CMMChildWnd(DocumentKind& kind, CDocument* document, CMM_MainView* view)
    : CChildWnd(kind, document, view, false), view_(view) {}

void CMMChildWnd::showEvent(QShowEvent* event) {
    CChildWnd::showEvent(event);
    if (fitted_) {
        return;
    }
    fitted_ = true;
    // The title bar and borders are known once the frame is laid out in the main window;
    // with them around the form, no part of it needs scrolling.
    if (layout() != nullptr) {
        layout()->activate();
    }
    // A 370 x 330 frame around a 360 x 300 view leaves 10 x 30, which is added to the view's size
    // hint.
    const QSize decorations = size() - view_->size();
    setFixedSize(view_->sizeHint() + decorations);
}

void CMMChildWnd::closeEvent(QCloseEvent* event) {
    // If the view is not ready, the close is refused and this callback later repeats it; the
    // pointer turns null if the frame is gone by then.
    const bool ready = view_->ReadyToClose([frame = QPointer<CMMChildWnd>(this)] {
        if (frame != nullptr) {
            frame->close();
        }
    });
    if (!ready) {
        event->ignore();
        return;
    }
    CChildWnd::closeEvent(event);
}
