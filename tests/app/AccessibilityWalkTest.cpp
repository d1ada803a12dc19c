/*
 * Opens the application's windows and dialogs in a number of states and checks what their
 * accessible trees say. A table of scenes drives one parameterized test: the scene opens its
 * window through a method of the fixture, and the tree is then walked from that window's interface
 * downwards. The walk collects the objects it met and, as text, the faults it found. The faults
 * become test failures first; then the widgets found through the ordinary widget tree are looked
 * up among the objects met, so a control that the accessible tree leaves out is noticed as well.
 */
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "app/CAboutDlg.h"
#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "codecdialogs/CXvidAdvDec.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidDecMain.h"
#include "codecdialogs/CXvidEncMain.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "streamview/CodedStreams.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequencePropertyDlg.h"
#include "viewer/CommandIds.h"
#include "widgets/CTextProgressCtrl.h"
#include "workbench/AlgorithmSelection.h"

// Every window and dialog as a screen reader meets it: walked from its top accessible
// interface, each visible enabled control must be reached, say its text or value and have a
// name, and every interface must name the one it was reached from as its parent (a screen
// reader climbs back up that way).

namespace {

// Gives the text as it should be spoken: "&Play" becomes "Play". The parameter is a copy, because
// QString::remove changes the string it is called on.
QString Spoken(QString text) {
    return text.remove('&').trimmed();
}

// The state of one walk over one window. Faults are gathered instead of reported on the spot, so
// one bad control does not hide those after it. Both members only grow, so a second window needs a
// new Walk.
struct Walk {
    // An interface without an object adds a null entry, which matches no widget in the later
    // lookup.
    std::set<QObject*> reached;
    std::vector<std::string> faults;

    // Writes a line such as: QPushButton "OK": what is wrong. Class and spoken name together let a
    // reader of the test log find the control.
    void Fault(const QAccessibleInterface* node, const QString& what) {
        QString who = node->object() == nullptr
                          ? QString("(no object)")
                          : QString(node->object()->metaObject()->className());
        who += " \"" + node->text(QAccessible::Name) + "\"";
        faults.push_back((who + ": " + what).toStdString());
    }

    // Goes depth first: a child is recorded and checked before its own children are visited. The
    // node it is started with is neither recorded nor checked here.
    void From(QAccessibleInterface* node, int depth = 0) {
        // Ends the descent in a tree that leads back into itself. The start has depth 0, so
        // children are visited down from depth 40, and a node at depth 41 is reported instead.
        if (depth > 40) {
            Fault(node, "the tree goes deeper than 40 levels");
            return;
        }
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            // A missing child is reported with its index counted from 0, and its siblings are
            // still walked.
            if (child == nullptr) {
                Fault(node, QString("child %1 of %2 is missing").arg(i).arg(node->childCount()));
                continue;
            }
            // Parents are compared by the object behind them, not by interface pointer. A wrong
            // parent does not stop the descent, so the controls below it still count as reached.
            QAccessibleInterface* parent = child->parent();
            if (parent == nullptr || parent->object() != node->object()) {
                Fault(child,
                      QString("does not name the interface it was reached from as its parent "
                              "but %1")
                          .arg(parent == nullptr || parent->object() == nullptr
                                   ? QString("none")
                                   : parent->object()->metaObject()->className()));
            }
            reached.insert(child->object());
            Check(child);
            From(child, depth + 1);
        }
    }

    // The rules depend on the kind of widget behind the node and add up: one node can yield
    // several faults. Invisible nodes and text labels leave early.
    void Check(QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name);
        QObject* object = node->object();
        // Nothing is asked of a hidden node, but the caller still descends into its children.
        if (node->state().invisible) {
            return;
        }
        // A label with a picture falls through to the later checks, as its text is not what it
        // shows.
        if (auto* label = qobject_cast<QLabel*>(object);
            label != nullptr && label->pixmap().isNull()) {
            // A value label that shows nothing says so.
            if (name != Spoken(label->text()) && !(label->text().isEmpty() && name == "none")) {
                Fault(node, "a label must say what it shows, \"" + label->text() + "\"");
            }
            // The comparison above lets an empty name pass for an empty text, so this case needs a
            // test of its own: a label showing nothing must either be named "none" or stay out of
            // the tree.
            if (name.isEmpty()) {
                Fault(node, "an empty label is in the tree, in " +
                                QString(label->parentWidget()->metaObject()->className()));
            }
            return;
        }
        // The name may say more than the button shows, but must contain it. A button without text
        // passes, since every string contains the empty one; a missing name is left to the check
        // by role at the end.
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            if (!name.contains(Spoken(button->text()))) {
                Fault(node, "the name leaves out the visible text \"" + button->text() + "\"");
            }
            if (qobject_cast<QRadioButton*>(object) && node->role() != QAccessible::RadioButton) {
                Fault(node, "a radio button is not in the tree as one");
            }
        }
        if (auto* list = qobject_cast<QComboBox*>(object)) {
            if (node->text(QAccessible::Value) != list->currentText()) {
                Fault(node, "a drop-down's value must be the entry it shows");
            }
            // A drop-down without a label relation is not compared. Colons are dropped on both
            // sides, so "Format:" and "Format" agree.
            const auto labels = node->relations(QAccessible::Label);
            if (!labels.isEmpty() &&
                QString(name).remove(':') !=
                    labels.front().first->text(QAccessible::Name).remove(':')) {
                Fault(node, "a drop-down must be named by its label");
            }
        }
        // Number and text are both compared with the bar. The null test stands first, so an absent
        // value interface is reported and not dereferenced.
        if (auto* bar = qobject_cast<CTextProgressCtrl*>(object)) {
            QAccessibleValueInterface* value = node->valueInterface();
            if (value == nullptr || value->currentValue().toInt() != bar->GetPos() ||
                node->text(QAccessible::Value) != bar->DisplayText()) {
                Fault(node, "a progress bar must report its value");
            }
        }
        // The roles that must have a name whatever widget they belong to. Being static, the set is
        // built once and not for each node.
        static const std::set<QAccessible::Role> kInputs = {
            QAccessible::PushButton,  QAccessible::CheckBox,     QAccessible::RadioButton,
            QAccessible::ComboBox,    QAccessible::EditableText, QAccessible::List,
            QAccessible::Slider,      QAccessible::SpinBox,      QAccessible::PageTab,
            QAccessible::ProgressBar, QAccessible::MenuItem,     QAccessible::Table,
        };
        // Goes by role and not by widget class, so nodes without a widget behind them are covered
        // too.
        if (kInputs.count(node->role()) != 0 && name.isEmpty()) {
            Fault(node, QString("an input of role %1 has no name").arg(node->role()));
        }
    }
};

// Asks the parent, because nothing in the viewport's own type need tell it apart. Without a parent
// the cast gives null and the answer is false.
bool IsViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area != nullptr && area->viewport() == widget;
}

// The widgets a user can see and use in a window; the toolkit's own parts of its controls
// (scroll-area viewports, a drop-down's typing field) belong to the control around them.
std::vector<QWidget*> UsableWidgets(QWidget* window) {
    std::vector<QWidget*> widgets;
    // findChildren searches all levels, so controls inside group boxes and pages are found as
    // well.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Names starting with "qt_" are those Qt gives to its internal widgets; the test looks at
        // the widget and its direct parent.
        if (widget->isWindow() || !widget->isVisible() || !widget->isEnabled() ||
            widget->objectName().startsWith("qt_") ||
            widget->parentWidget()->objectName().startsWith("qt_") || IsViewport(widget) ||
            qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr ||
            qobject_cast<QMenu*>(widget) != nullptr) {
            continue;
        }
        widgets.push_back(widget);
    }
    return widgets;
}

// Can be called more than once in a test; the trace text tells the passes apart in the log. A
// failed ASSERT leaves this function but not the test that called it.
void ExpectReadable(QWidget* window, const std::string& what) {
    SCOPED_TRACE(what);
    // A hidden window would pass without a word otherwise: its nodes are not checked and none of
    // its widgets count as usable.
    ASSERT_TRUE(window->isVisible());
    // Lets pending show, layout and menu events take effect before the tree is read.
    QCoreApplication::processEvents();
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(top, nullptr);
    Walk walk;
    walk.reached.insert(window);
    walk.From(top);
    for (const std::string& fault : walk.faults) {
        ADD_FAILURE() << fault;
    }
    // The check in the other direction, from the widgets on the screen to the tree. The count is 0
    // or 1, since reached is a set.
    for (QWidget* widget : UsableWidgets(window)) {
        EXPECT_EQ(walk.reached.count(widget), 1u)
            << widget->metaObject()->className() << " \"" << widget->accessibleName().toStdString()
            << "\" in " << widget->parentWidget()->metaObject()->className() << " "
            << widget->parentWidget()->objectName().toStdString()
            << " is out of a screen reader's reach";
    }
}

// One parameter of the test. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct Scene {
    const char* name;
    // Opens the window or dialog and returns it shown; the fixture keeps what it needs.
    std::function<QWidget*(class AccessibilityWalkTest&)> open;
};

// Google Test builds a new fixture for each scene, so no window or setting carries over from one
// to the next.
class AccessibilityWalkTest : public AppTest, public testing::WithParamInterface<Scene> {
public:
    QWidget* MainWindow() {
        Start();
        return &frame();
    }
    QWidget* WithSequence() {
        Start();
        // Must be prepared before the file is opened: opening a raw sequence shows a modal dialog
        // and goes on only after it has been answered.
        AnswerDimensionsDialog("176 x 144 - QCIF");
        app->OpenDocumentFile(WriteSequence(folder, "clip.yuv", 176, 144, 3));
        return &frame();
    }
    QWidget* WithStream() {
        Start();
        app->OpenDocumentFile(WriteStream("clip.mp4", 200000));
        return &frame();
    }
    // The decoded view of a stream, with its picture, motion overlay and timeline.
    QWidget* WithDecodedView() {
        Start();
        const CodedStream& stream = CodedStreams().front();
        QFile file(folder.filePath("coded.mp4"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(stream.bytes.data()),
                   static_cast<qsizetype>(stream.length));
        // Closed first, so that the whole stream is on disk when the application reads it.
        file.close();
        app->OpenDocumentFile(file.fileName());
        Run(Command::kDecodedView);
        return &frame();
    }
    // A job window opened by the application's command, with no source: its value labels
    // show nothing.
    QWidget* WithEmptyJob() {
        Start();
        Run(Command::kMultiMediaProcessing);
        return &frame();
    }
    // A job window opened from a sequence window, so the menu bar was rebuilt for it after a
    // screen reader had met the menus of the sequence window.
    QWidget* WithJob() {
        ExpectReadable(WithSequence(), "before the job window");
        Run(Command::kMultiMediaProcessing);
        return &frame();
    }
    template <typename Dialog, typename... Arguments>
    QWidget* Show(Arguments&&... arguments) {
        // Forwards its arguments to the constructor of any dialog type. The dialog is shown
        // without running a modal loop, so the test can go on while it stays open.
        auto* dialog = new Dialog(std::forward<Arguments>(arguments)...);
        // A dialog that gets closed deletes itself, which sets its entry in owned to null.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        owned.emplace_back(dialog);
        dialog->show();
        return dialog;
    }
    // Takes one of the page constants of CXvidFeatureGroup. The page is chosen after the dialog is
    // shown, and the cast restores the type that Show gives up.
    QWidget* AdvancedPage(int index) {
        auto* dialog = static_cast<CXvidAdvanceOpt*>(Show<CXvidAdvanceOpt>(Services()));
        dialog->features()->setCurrentIndex(index);
        dialog->features()->TurnPage(0);
        return dialog;
    }
    DialogServices Services() { return {profile, messages, {}}; }
    QWidget* DimensionsDialog() {
        return Show<CSeqResolutionFrm>(format, profile, messages, "clip.yuv");
    }

    // Runs before the members and the base fixture go, so the dialogs are destroyed while the
    // profile and messages they were given still exist. Deleting a null entry does nothing.
    ~AccessibilityWalkTest() override {
        for (const QPointer<QWidget>& dialog : owned) {
            delete dialog.data();
        }
    }

    // Kept in the fixture so that it exists as long as the dialogs opened with it, beyond the call
    // that opens them.
    SequenceFormat format;
    AlgorithmSelection selection;
    std::vector<QPointer<QWidget>> owned;
};

TEST_P(AccessibilityWalkTest, EveryControlIsReachedAndSaysWhatItShows) {
    QWidget* window = GetParam().open(*this);
    ASSERT_NE(window, nullptr);
    ExpectReadable(window, GetParam().name);
}

using T = AccessibilityWalkTest;
// A window added here is walked without further code. The functions run inside the test, because
// widgets cannot be created before the application object exists.
const Scene kScenes[] = {
    {"MainWindow", [](T& t) { return t.MainWindow(); }},
    {"SequenceWindow", [](T& t) { return t.WithSequence(); }},
    {"Mpeg4Window", [](T& t) { return t.WithStream(); }},
    {"DecodedStreamWindow", [](T& t) { return t.WithDecodedView(); }},
    {"JobWindowAfterASequenceWindow", [](T& t) { return t.WithJob(); }},
    {"JobWindowWithoutASource", [](T& t) { return t.WithEmptyJob(); }},
    {"DimensionsDialog", [](T& t) { return t.DimensionsDialog(); }},
    {"PropertyDialog",
     [](T& t) {
         const std::vector<std::pair<std::string, std::string>> rows = {{"Width", "176"},
                                                                        {"Height", "144"}};
         return t.Show<CSequencePropertyDlg>("clip.yuv", rows);
     }},
    {"AboutBox", [](T& t) { return t.Show<CAboutDlg>(); }},
    {"EncoderSelection", [](T& t) { return t.Show<CVideoEncoderMain>(t.selection, t.Services()); }},
    {"DecoderSelection", [](T& t) { return t.Show<CVideoDecoderMain>(t.selection, t.Services()); }},
    {"EncoderSettings", [](T& t) { return t.Show<CXvidEncMain>(t.Services()); }},
    {"DecoderSettings", [](T& t) { return t.Show<CXvidDecMain>(t.Services()); }},
    {"DecoderAdvanced", [](T& t) { return t.Show<CXvidAdvDec>(t.Services()); }},
    {"AdvancedGlobal", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kGlobal); }},
    {"AdvancedSinglePass", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kSinglePass); }},
    {"AdvancedTwoPass", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kTwoPass); }},
    {"AdvancedGopStructure", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kGopStructure); }},
    {"AdvancedQuantization", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kQuantization); }},
    {"AdvancedAltCurve", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kAltCurve); }},
    {"AdvancedCredits", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kCredits); }},
    {"AdvancedDebug", [](T& t) { return t.AdvancedPage(CXvidFeatureGroup::kDebug); }},
};

INSTANTIATE_TEST_SUITE_P(Windows, AccessibilityWalkTest, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<Scene>& scene) {
                             // Names the instances by scene and not by number, so a test ends in
                             // "/AboutBox", for instance.
                             return std::string(scene.param.name);
                         });

}  // namespace
