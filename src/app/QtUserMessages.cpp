/*
 * Shows each message in a modal box parented to the active window, reading the text as UTF-8.
 */
#include "app/QtUserMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "widgets/ModalDialog.h"

void QtUserMessages::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    RunModal(box);
}
