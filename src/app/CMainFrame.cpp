/*
 * Builds the main window from fixed command tables and passes each chosen command along until
 * something handles it. CreateActions makes one QAction per command, and the toolbar and menus
 * share those actions, so one enable or check state shows everywhere. RouteCommand serves both to
 * run a command and, with execute false, to ask whether it can run; UpdateCommandStates uses the
 * second form to enable actions. A change of active window goes through OnActiveWindowChanged,
 * which swaps the menu bar if the window's kind needs another one. The actions must exist before
 * toolbar, menus or states are touched.
 */
#include "app/CMainFrame.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "app/CChildWnd.h"
#include "app/CTavelinApp.h"
#include "app/DocumentKind.h"
#include "app/KeyboardIndicators.h"
#include "app/RecentFileList.h"
#include "app/ToolbarIcons.h"
#include "jobform/RunningJob.h"
#include "viewer/CDocument.h"
#include "viewer/CommandIds.h"

namespace {

struct CommandText {
    int command;
    const char* menuText;
    // Status-bar prompt, then "\n" and the tooltip; empty when the command has none.
    const char* prompt;
    QKeySequence::StandardKey shortcut;
};

constexpr auto kNoKey = QKeySequence::UnknownKey;

// Every command named in the toolbar, the menus or kViewSwitches needs a row here: Action returns
// null for any other, and the code that places or checks actions uses the result without testing
// it.
const CommandText kCommands[] = {
    {Command::kOpenImage, "Open &Image", "Open image\nOpen image", kNoKey},
    {Command::kOpenImageMenu, "Open &Image", "", kNoKey},
    {Command::kOpenSequence, "Open &Sequence", "Open sequence\nOpen sequence", kNoKey},
    {Command::kOpenMpeg4Stream, "Open &MPEG4(Xvid) Stream", "Open MPEG4 Clip\nOpen MPEG4 Clip",
     kNoKey},
    {Command::kOpenH264Stream, "Open &H264 Stream", "", kNoKey},
    {Command::kOptions, "&Options", "", kNoKey},
    {Command::kJogForward, "Jog &Forward", "Sequence forward\nSequence forward", kNoKey},
    {Command::kJogBackward, "Jog &Backward", "Sequence backward\nSequence backward", kNoKey},
    {Command::kPlay, "&Play", "Sequence play\nSequence play", kNoKey},
    {Command::kPause, "&Pause", "Sequence pause\nSequence pause", kNoKey},
    {Command::kRewind, "&Rewind", "Sequence Rewind\nSequence Rewind", kNoKey},
    {Command::kGotoFrame, "&Goto Frame", "", kNoKey},
    {Command::kZoomIn, "Zoom &In", "", kNoKey},
    {Command::kZoomOut, "Zoom &Out", "", kNoKey},
    {Command::kLuminanceOnly, "&Luminance Only", "", kNoKey},
    {Command::kChangeSize, "&Change Size", "", kNoKey},
    {Command::kSequenceStatusBar, "S&tatus Bar", "", kNoKey},
    {Command::kSynchronizePlayback, "&Synchronize Playback", "", kNoKey},
    {Command::kProperty, "Property", "", kNoKey},
    {Command::kSubtract, "&Subtract", "", kNoKey},
    {Command::kMultiMediaProcessing, "&MultiMedia Processing ...", "", kNoKey},
    {Command::kDecodedView, "&Decoded View",
     "Open the stream decoded, with its motion and a prediction preview\nDecoded View", kNoKey},
    {Command::kFileNew, "&New", "Create a new document\nNew", QKeySequence::New},
    {Command::kFileOpen, "&Open...", "Open an existing document\nOpen", QKeySequence::Open},
    {Command::kFileClose, "&Close", "Close the active document\nClose", kNoKey},
    {Command::kAppExit, "E&xit", "Quit the application; prompts to save documents\nExit", kNoKey},
    {Command::kAppAbout, "&About Tavelin...",
     "Display program information, version number and copyright\nAbout", kNoKey},
    {Command::kViewToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", kNoKey},
    {Command::kViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar",
     kNoKey},
    {Command::kNewWindow, "&New Window", "Open another window for the active document\nNew Window",
     kNoKey},
    {Command::kCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows", kNoKey},
    {Command::kTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", kNoKey},
    {Command::kArrangeIcons, "&Arrange Icons",
     "Arrange icons at the bottom of the window\nArrange Icons", kNoKey},
};

// 0 stands for a separator.
constexpr int kToolbarCommands[] = {
    Command::kOpenImage,
    Command::kOpenSequence,
    Command::kOpenMpeg4Stream,
    0,
    Command::kRewind,
    Command::kJogBackward,
    Command::kPause,
    Command::kJogForward,
    Command::kPlay,
    0,
    Command::kMultiMediaProcessing,
    0,
    Command::kAppAbout,
};

// The commands a sequence view switches on and off; their menu items carry a check mark.
constexpr int kViewSwitches[] = {Command::kLuminanceOnly, Command::kSequenceStatusBar,
                                 Command::kSynchronizePlayback, Command::kSubtract};

// Negative entries in a menu's command list are placeholders, not commands. This one is replaced
// by the recent files when the bar is built, while the window list is filled anew each time its
// menu opens.
constexpr int kRecentFiles = -1;
// The list of open windows that the Window menu ends with.
constexpr int kWindowList = -2;

struct MenuEntries {
    const char* title;
    std::vector<int> commands;
};

// Any id other than kMainMenu gets the document menus, so kSequenceMenu and kMpeg4Menu share one
// layout. Commands that the active window cannot handle stay in the menu and are disabled by
// UpdateCommandStates.
std::vector<MenuEntries> MenusOf(int menuId) {
    if (menuId == CMainFrame::kMainMenu) {
        return {
            {"&File",
             {0, Command::kOpenImage, Command::kOpenSequence, Command::kOpenMpeg4Stream,
              Command::kOpenH264Stream, 0, kRecentFiles, 0, Command::kFileClose,
              Command::kAppExit}},
            {"&Help", {Command::kAppAbout}},
        };
    }
    return {
        {"&File",
         {Command::kOpenImageMenu, Command::kOpenSequence, Command::kOpenMpeg4Stream,
          Command::kOpenH264Stream, 0, kRecentFiles, 0, Command::kAppExit}},
        {"&View",
         {Command::kViewToolbar, Command::kViewStatusBar, 0, Command::kOptions, 0,
          Command::kDecodedView}},
        {"&Sequence",
         {Command::kJogForward, Command::kJogBackward, Command::kPlay, Command::kPause,
          Command::kRewind, Command::kGotoFrame, 0, Command::kZoomIn, Command::kZoomOut,
          Command::kLuminanceOnly, Command::kChangeSize, Command::kSequenceStatusBar, 0,
          Command::kSynchronizePlayback, Command::kProperty}},
        {"&Tools", {Command::kSubtract, Command::kMultiMediaProcessing}},
        {"&Window",
         {Command::kNewWindow, Command::kCascade, Command::kTile, Command::kArrangeIcons,
          kWindowList}},
        {"&Help", {Command::kAppAbout}},
    };
}

// The local files among what is being dragged, in their order.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // A dragged web link is a URL too, but has no local path, so it is left out. A drag with
        // nothing local gives an empty list, which both drop handlers take as nothing to do.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

// A file name shown as a menu entry: an "&" in it is shown, not taken as a shortcut mark.
QString AsMenuText(QString text) {
    return text.replace('&', "&&");
}

}  // namespace

// The order matters: the toolbar takes its buttons from actions_, and the first
// OnActiveWindowChanged reads the toolbar and status bar while it sets check marks. That call also
// builds the menus from the application's recent files, so the list must be loaded before the
// frame is made.
CMainFrame::CMainFrame(CTavelinApp& app) : app_(app), mdiArea_(new QMdiArea(this)) {
    setWindowTitle("Tavelin");
    setWindowIcon(ToolbarIcons::Application());
    setCentralWidget(mdiArea_);
    setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);
    CreateActions();
    CreateToolBar();
    CreateStatusBar();
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnActiveWindowChanged);
    setAcceptDrops(true);
    connect(&app_, &CTavelinApp::RecentFilesChanged, this, &CMainFrame::RebuildMenus);
    OnActiveWindowChanged();

    auto* indicatorTimer = new QTimer(this);
    connect(indicatorTimer, &QTimer::timeout, this, &CMainFrame::RefreshIndicators);
    // The lock keys are polled four times a second; the direct call below fills the panes without
    // waiting for the first tick.
    indicatorTimer->start(250);
    RefreshIndicators();
}

CMainFrame::~CMainFrame() {
    // Tearing down the child windows activates others; this frame no longer listens.
    disconnect(mdiArea_, nullptr, this, nullptr);
}

CChildWnd* CMainFrame::MDIGetActive() const {
    // The window that was active stays the one commands go to while the main window itself
    // is not active, as when a screen reader presses a toolbar button or no window manager
    // has given the main window back its activation after a dialog.
    return qobject_cast<CChildWnd*>(mdiArea_->currentSubWindow());
}

void CMainFrame::AddChildWindow(CChildWnd* child) {
    mdiArea_->addSubWindow(child);
    child->show();
    FitIntoArea(child);
    ActivateChildWindow(child);
    UpdateTitles();
}

void CMainFrame::FitIntoArea(QMdiSubWindow* child) const {
    // A new window stands at the next cascade slot whatever its size; it is moved, and
    // shrunk as far as it can shrink, until the whole of it is in view.
    const QSize area = mdiArea_->viewport()->size();
    if (area.isEmpty()) {
        return;
    }
    // The minimum size wins over the area. In an area of 800 x 600 a window of 1000 x 500 with a
    // small minimum becomes 800 x 500; standing at (60, 150), it moves to (0, 100).
    const QSize size = child->size().boundedTo(area).expandedTo(child->minimumSize());
    child->resize(size);
    // For a window that stays larger than the area the upper bound would be negative. std::clamp
    // needs its bounds in order, so the bound is held at 0 and the window's top-left corner stays
    // in view.
    const int x = std::clamp(child->x(), 0, std::max(0, area.width() - size.width()));
    const int y = std::clamp(child->y(), 0, std::max(0, area.height() - size.height()));
    child->move(x, y);
}

void CMainFrame::ActivateChildWindow(CChildWnd* child) {
    if (child->isMinimized()) {
        child->showNormal();
    }
    mdiArea_->setActiveSubWindow(child);
    // Offscreen and unmapped windows get no activation event; the menus follow anyway.
    OnActiveWindowChanged();
}

QAction* CMainFrame::Action(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QLabel* CMainFrame::indicator(const QString& name) const {
    const auto found = indicators_.find(name);
    return found == indicators_.end() ? nullptr : found->second;
}

// True means handled. With execute false the same walk only asks whether anything would take the
// command, and it is made for every action at each menu opening, so handlers must answer quickly
// and without side effects. The first taker ends the walk, which lets a view take a command over
// from the document, frame or application.
bool CMainFrame::RouteCommand(int command, bool execute) {
    if (CChildWnd* child = MDIGetActive()) {
        ICommandTarget* view = child->activeView();
        if (view != nullptr && view->OnCommand(command, execute)) {
            return true;
        }
        CDocument* document = child->GetDocument();
        if (document != nullptr && document->OnCommand(command, execute)) {
            return true;
        }
    }
    return OnFrameCommand(command, execute) || app_.OnCommand(command, execute);
}

void CMainFrame::UpdateCommandStates() {
    for (const auto& [command, action] : actions_) {
        action->setEnabled(RouteCommand(command, false));
    }
    const CChildWnd* active = MDIGetActive();
    const ICommandTarget* view = active == nullptr ? nullptr : active->activeView();
    // setChecked raises toggled, not triggered, so setting a mark here does not send the command
    // again. Without an active view the marks are cleared.
    for (int command : kViewSwitches) {
        Action(command)->setChecked(view != nullptr && view->IsCommandChecked(command));
    }
    // isVisibleTo rather than isVisible: until the frame itself is shown, isVisible would be false
    // and the mark would be missing.
    Action(Command::kViewToolbar)->setChecked(toolBar_->isVisibleTo(this));
    Action(Command::kViewStatusBar)->setChecked(statusBar()->isVisibleTo(this));
}

// Makes a whole new bar instead of editing the old one. The shared actions belong to the frame and
// survive; the menus, with their recent-file and window entries, belong to the bar and go with it
// when setMenuBar replaces it.
void CMainFrame::RebuildMenus() {
    auto* bar = new QMenuBar(this);
    for (const MenuEntries& entries : MenusOf(currentMenuId_)) {
        QMenu* menu = bar->addMenu(entries.title);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        for (int command : entries.commands) {
            if (command == 0) {
                menu->addSeparator();
            } else if (command == kRecentFiles) {
                AddRecentFiles(menu);
            } else if (command == kWindowList) {
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListWindows(menu); });
            } else {
                menu->addAction(Action(command));
            }
        }
    }
    // Done before setMenuBar, while the old bar and the interfaces that lead to it still exist.
    ForgetMenuItemInterfaces();
    setMenuBar(bar);
    UpdateCommandStates();
}

void CMainFrame::ForgetMenuItemInterfaces() const {
    // The accessibility cache keeps one interface per action, made for the first menu that
    // showed it; once that menu goes with the old menu bar, the interface leads nowhere and
    // screen readers lose the action in every later menu. A new one is made on demand.
    for (const auto& [command, action] : actions_) {
        if (QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(action)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        }
    }
}

// Gives each child window its document's title, with a number when the document has several views:
// two windows on a document titled "clip.yuv" become "clip.yuv:1" and "clip.yuv:2". The number is
// the view's place in document->views(), so it can change when a view goes.
void CMainFrame::UpdateTitles() {
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        auto* child = qobject_cast<CChildWnd*>(window);
        CDocument* document = child == nullptr ? nullptr : child->GetDocument();
        if (document == nullptr) {
            continue;
        }
        const auto& views = document->views();
        QString title = document->title();
        if (views.size() > 1) {
            const auto position = std::find(views.begin(), views.end(), child->widget());
            title += QString(":%1").arg(position - views.begin() + 1);
        }
        child->setWindowTitle(title);
    }
    // Read after the loop, because the main title repeats the child title that the loop has just
    // set.
    const CChildWnd* active = MDIGetActive();
    setWindowTitle(active == nullptr ? QString("Tavelin")
                                     : QString("Tavelin - %1").arg(active->windowTitle()));
}

void CMainFrame::CreateActions() {
    for (const CommandText& text : kCommands) {
        auto* action = new QAction(text.menuText, this);
        // The prompt of New gives the status tip "Create a new document" and the tooltip "New". An
        // empty prompt splits into one empty string, so front() is valid and neither tip is set.
        const QStringList prompt = QString(text.prompt).split('\n');
        if (!prompt.front().isEmpty()) {
            action->setStatusTip(prompt.front());
        }
        if (prompt.size() > 1) {
            action->setToolTip(prompt[1]);
        }
        if (text.shortcut != kNoKey) {
            action->setShortcut(text.shortcut);
            // A shortcut works only while its action belongs to a widget. New and Open stand in no
            // menu and on no toolbar button, so adding them to the frame is what keeps their keys
            // alive.
            addAction(action);
        }
        action->setIcon(ToolbarIcons::ForCommand(text.command));
        action->setIconVisibleInMenu(false);
        const int command = text.command;
        connect(action, &QAction::triggered, this, [this, command] {
            RouteCommand(command, true);
            // Qt flips the mark of a checkable action on a click; the refresh sets it to what the
            // view or frame reports, and picks up what the command has enabled or disabled.
            UpdateCommandStates();
        });
        actions_[command] = action;
    }
    Action(Command::kViewToolbar)->setCheckable(true);
    Action(Command::kViewStatusBar)->setCheckable(true);
    for (int command : kViewSwitches) {
        Action(command)->setCheckable(true);
    }
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar("Standard", this);
    toolBar_->setObjectName("StandardToolBar");
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    for (int command : kToolbarCommands) {
        if (command == 0) {
            toolBar_->addSeparator();
        } else {
            toolBar_->addAction(Action(command));
        }
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    // The button that shows the buttons a short toolbar has no room for has no text.
    if (auto* more = toolBar_->findChild<QWidget*>("qt_toolbar_ext_button")) {
        more->setAccessibleName("More toolbar buttons");
    }
}

void CMainFrame::CreateStatusBar() {
    messagePane_ = new QLabel("Ready", this);
    // An ordinary status-bar widget is covered while an action's prompt is shown and comes back
    // afterwards; the lock panes are permanent widgets and stay visible.
    statusBar()->addWidget(messagePane_, 1);
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(name, this);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(name) + 12);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Grey means off; RefreshIndicators enables the pane while its key is on. The names stored
        // here have to match the ones it looks up, since operator[] would add a null label for any
        // other.
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
        indicators_[name] = pane;
    }
}

// True means the frame takes the command, whether or not it ran it, so the toolbar, status bar and
// arranging commands stay enabled with no window open. New Window and Close need an active window
// with a document; otherwise the route goes on to the application.
bool CMainFrame::OnFrameCommand(int command, bool execute) {
    CChildWnd* active = MDIGetActive();
    switch (command) {
        case Command::kViewToolbar:
            if (execute) {
                toolBar_->setVisible(!toolBar_->isVisibleTo(this));
            }
            return true;
        case Command::kViewStatusBar:
            if (execute) {
                statusBar()->setVisible(!statusBar()->isVisibleTo(this));
            }
            return true;
        case Command::kCascade:
            if (execute) {
                mdiArea_->cascadeSubWindows();
            }
            return true;
        case Command::kTile:
            if (execute) {
                mdiArea_->tileSubWindows();
            }
            return true;
        case Command::kArrangeIcons:
            if (execute) {
                ArrangeIcons();
            }
            return true;
        case Command::kNewWindow:
        case Command::kFileClose:
            if (active == nullptr || active->GetDocument() == nullptr) {
                return false;
            }
            if (execute && command == Command::kNewWindow) {
                app_.CreateNewWindow(active->GetDocument());
            } else if (execute) {
                app_.CloseDocument(active->GetDocument());
            }
            return true;
        default:
            return false;
    }
}

void CMainFrame::AddRecentFiles(QMenu* menu) {
    const QStringList& entries = app_.recentFiles().entries();
    if (entries.isEmpty()) {
        QAction* placeholder = menu->addAction("Recent File");
        placeholder->setEnabled(false);
        return;
    }
    for (int index = 0; index < entries.size(); ++index) {
        // The key is the character after "&": the first entry reads "&1", the ninth "&9" and the
        // tenth "1&0", reached with 0.
        const QString number = index == 9 ? QString("1&0") : QString("&%1").arg(index + 1);
        // Both values go in through one arg call, so a "%1" or "%2" in a file name is kept as it
        // is and not filled in.
        QAction* action = menu->addAction(QString("%1 %2").arg(number, AsMenuText(entries[index])));
        action->setStatusTip("Open this document");
        action->setData(Command::kFirstRecentFile + index);
        // The index holds only for the list this menu was built from; RecentFilesChanged rebuilds
        // the menus when the application reports a change.
        connect(action, &QAction::triggered, this, [this, index] {
            app_.OnOpenRecentFile(index);
            UpdateCommandStates();
        });
    }
}

void CMainFrame::ListWindows(QMenu* menu) {
    // Entries from the last opening carry the "windowList" mark and go first, or each opening
    // would add another set. actions() returns a copy, so removing from the menu does not upset
    // the loop.
    for (QAction* action : menu->actions()) {
        if (action->property("windowList").toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    const auto addListed = [menu](QAction* action) {
        action->setProperty("windowList", true);
        menu->addAction(action);
        return action;
    };
    if (!windows.isEmpty()) {
        addListed(new QAction(menu))->setSeparator(true);
    }
    for (qsizetype index = 0; index < windows.size(); ++index) {
        // A QPointer, since the window may be closed while its entry still stands in the menu; the
        // cast then gets null and the click does nothing.
        const QPointer<QMdiSubWindow> window = windows[index];
        QAction* action = addListed(new QAction(
            QString("&%1 %2").arg(index + 1).arg(AsMenuText(window->windowTitle())), menu));
        action->setStatusTip("Activate this window");
        action->setCheckable(true);
        action->setChecked(window == mdiArea_->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, window] {
            if (auto* child = qobject_cast<CChildWnd*>(window.data())) {
                ActivateChildWindow(child);
            }
        });
    }
}

void CMainFrame::OnActiveWindowChanged() {
    const CChildWnd* active = MDIGetActive();
    const int menuId = active == nullptr ? kMainMenu : active->kind().menuId();
    // currentMenuId_ starts at 0, which is no menu's id, so the first call builds a bar. Later
    // calls rebuild only when the id changes; between two sequence windows the bar stays.
    if (menuId != currentMenuId_ || menuBar()->actions().isEmpty()) {
        currentMenuId_ = menuId;
        RebuildMenus();
    }
    UpdateTitles();
    UpdateCommandStates();
}

void CMainFrame::RefreshIndicators() {
    const std::optional<LockKeyStates> states = QueryLockKeyStates();
    indicators_["CAP"]->setEnabled(states && states->capsLock);
    indicators_["NUM"]->setEnabled(states && states->numLock);
    indicators_["SCRL"]->setEnabled(states && states->scrollLock);
}

void CMainFrame::ArrangeIcons() {
    // Minimised windows line up along the bottom edge, left to right.
    int x = 0;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized()) {
            continue;
        }
        // Each window sits on the bottom edge by its own height and starts where the last one
        // ended: two windows 160 wide stand at x = 0 and x = 160. Windows that are not minimised
        // take no room.
        window->move(x, mdiArea_->viewport()->height() - window->height());
        x += window->width();
    }
}

// Qt delivers a drop only if the drag was accepted, so a drag without local files is turned away
// here.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    for (const QString& path : paths) {
        app_.OpenDocumentFile(path);
    }
    UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (RunningJob::Active()) {
        event->ignore();
        // The close is tried again from the callback, once the run has ended and no longer holds
        // it back. The QPointer covers a frame that has been destroyed in the meantime.
        RunningJob::CancelThen([frame = QPointer<CMainFrame>(this)] {
            if (frame != nullptr) {
                frame->close();
            }
        });
        return;
    }
    QMainWindow::closeEvent(event);
}
