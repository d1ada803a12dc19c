/*
 * Checks that a message box shows its text unchanged and offers a single OK button. The box is
 * modal, so the code that inspects and dismisses it is registered before ShowMessage blocks.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "app/QtUserMessages.h"
#include "viewer/ViewerTestSupport.h"

namespace {

TEST(QtUserMessages, ShowsTheTextExactlyWithOneOkButton) {
    QString shown;
    QStringList buttons;
    WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << modal->metaObject()->className();
            // An unexpected dialog is closed as well, since ShowMessage would otherwise wait
            // forever.
            modal->close();
            return;
        }
        shown = box->text();
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        // The click ends the modal loop, so the text and the buttons have to be collected before
        // it.
        box->button(QMessageBox::Ok)->click();
    });
    QtUserMessages messages;
    messages.ShowMessage("Create Dst File error\n");
    // The trailing line break must survive, so the text is compared without trimming.
    EXPECT_EQ(shown, "Create Dst File error\n");
    EXPECT_EQ(buttons, QStringList{"OK"});
}

}  // namespace
