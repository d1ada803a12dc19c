#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

namespace {

// The window a dialog goes back to when nothing was active before it, as after another
// dialog without a window manager: the one that opened it, else the program's main window.
QWidget* Opener(const QDialog& dialog) {
    if (dialog.parentWidget() != nullptr) {
        return dialog.parentWidget()->window();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

int RunModal(QDialog& dialog) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = dialog.exec();
    QWidget* back = before != nullptr ? before.data() : Opener(dialog);
    if (back == nullptr || !back->isVisible()) {
        return result;
    }
    back->activateWindow();
    // A command that came in while the dialog was closing, before its event loop ended, may
    // have given the keyboard to another control of that window, as a window it opened
    // takes it: that choice is the newer one and stands.
    const QWidget* chosen = back->focusWidget();
    if (focus != nullptr && focus->window() == back && (chosen == nullptr || chosen == focus)) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}
