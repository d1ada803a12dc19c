#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int RunModal(QDialog& dialog) {
    const QPointer<QWidget> before = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = dialog.exec();
    QWidget* back = before.data();
    if (back == nullptr && dialog.parentWidget() != nullptr) {
        back = dialog.parentWidget()->window();
    }
    if (back == nullptr || !back->isVisible()) {
        return result;
    }
    back->activateWindow();
    if (focus != nullptr && focus->window() == back) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    return result;
}
