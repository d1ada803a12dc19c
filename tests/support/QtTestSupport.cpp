/*
 * Gives widget tests their application object and a way to answer modal dialogs, whose own event
 * loops hold up the code that opened them. A test arms the timer first and then opens the dialog,
 * and the timer fires inside the dialog's loop.
 */
#include "support/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace {

// Widgets need one application object for the whole test program.
class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps referring to argc and argv, so they must outlive this call.
        static int argc = 1;
        static char name[] = "tavelin-test";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QTimer* WhenModalAppears(std::function<void(QWidget*)> action, int times) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, left = times, action = std::move(action)]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         // A dialog on its way out stays modal until its loop returns.
                         if (modal == nullptr || modal->property("answered").toBool()) {
                             return;
                         }
                         // Marked before the action runs, so a tick inside the action can't answer
                         // the same dialog again.
                         modal->setProperty("answered", true);
                         if (--left == 0) {
                             poll->stop();
                             poll->deleteLater();
                         }
                         action(modal);
                     });
    poll->start();
    return poll;
}

void SelectEntry(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
}
