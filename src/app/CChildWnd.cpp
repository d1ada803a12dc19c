#include "app/CChildWnd.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QPointer>

#include "app/ToolbarIcons.h"
#include "jobform/CMM_MainView.h"
#include "viewer/CDocument.h"
#include "viewer/ICommandTarget.h"

namespace {

// A child window as screen readers meet it: a window named by its title, holding its view.
// The MDI area lists its windows as its own children, past the viewport they really sit in,
// so a window names the area as its parent too, and a screen reader climbing up from a
// control comes back the way it went down.
class ChildWindowInterface : public QAccessibleWidget {
public:
    explicit ChildWindowInterface(CChildWnd* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return frame()->windowTitle();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(frame()->mdiArea());
    }
    int childCount() const override { return frame()->widget() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(frame()->widget()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == frame()->widget() ? 0 : -1;
    }

private:
    CChildWnd* frame() const { return static_cast<CChildWnd*>(widget()); }
};

QAccessibleInterface* ChildWindowInterfaceFor(const QString&, QObject* object) {
    auto* window = qobject_cast<CChildWnd*>(object);
    return window == nullptr ? nullptr : new ChildWindowInterface(window);
}

}  // namespace

CChildWnd::CChildWnd(DocumentKind& kind, CDocument* document, QWidget* view, bool resizable)
    : kind_(kind), document_(document) {
    static const bool registered = [] {
        QAccessible::installFactory(ChildWindowInterfaceFor);
        return true;
    }();
    (void)registered;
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
    : CChildWnd(kind, document, view, true), view_(view) {}

void CMMChildWnd::showEvent(QShowEvent* event) {
    CChildWnd::showEvent(event);
    if (fitted_) {
        return;
    }
    fitted_ = true;
    // The title bar and borders are known once the frame is laid out in the main window;
    // with them around the form and the plots, no part of them needs scrolling. The main
    // window then fits the frame into its area, which may take some of that back.
    if (layout() != nullptr) {
        layout()->activate();
    }
    const QSize decorations = size() - view_->size();
    resize(view_->sizeHint() + decorations);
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
