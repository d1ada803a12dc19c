#include "support/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <utility>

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

namespace {

// Answers modal dialogs as they come up: it sees a modal window shown and runs the action
// from the event loop right after, which is then the dialog's own loop. No time passes in
// the decision, so a slow machine only makes the answer come later.
class ModalAnswer final : public QObject {
public:
    ModalAnswer(std::function<void(QWidget*)> action, int times)
        : QObject(qApp), action_(std::move(action)), left_(times) {
        qApp->installEventFilter(this);
        // A dialog already up and not yet answered is answered too.
        AnswerSoon(QApplication::activeModalWidget());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal()) {
                AnswerSoon(widget);
            }
        }
        return false;
    }

private:
    void AnswerSoon(QWidget* modal) {
        if (modal == nullptr || modal->property("answered").toBool() || left_ == 0) {
            return;
        }
        modal->setProperty("answered", true);
        if (--left_ == 0) {
            qApp->removeEventFilter(this);
        }
        QMetaObject::invokeMethod(
            this,
            [this, modal = QPointer<QWidget>(modal)] {
                if (modal != nullptr) {
                    action_(modal);
                }
                if (left_ == 0) {
                    deleteLater();
                }
            },
            Qt::QueuedConnection);
    }

    std::function<void(QWidget*)> action_;
    int left_;
};

}  // namespace

QObject* WhenModalAppears(std::function<void(QWidget*)> action, int times) {
    return new ModalAnswer(std::move(action), times);
}

void SelectEntry(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
}
