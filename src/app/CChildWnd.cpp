#include "app/CChildWnd.h"

#include "app/ToolbarIcons.h"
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
    return dynamic_cast<ICommandTarget*>(widget());
}
