#pragma once

#include <QMainWindow>
#include <map>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class CChildWnd;
class CTavelinApp;

// The main window: child windows in an MDI area, a menu bar that follows the active
// window's kind, the toolbar and the status bar with the prompt pane and lock indicators.
// Commands travel from the active view to its document, this frame and the application;
// a command nobody handles is shown disabled.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // Menu resources: the main menu, and the menu of raw sequence and MPEG-4 windows.
    static constexpr int kMainMenu = 128;
    static constexpr int kSequenceMenu = 213;
    static constexpr int kMpeg4Menu = 214;

    explicit CMainFrame(CTavelinApp& app);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    CChildWnd* MDIGetActive() const;
    void AddChildWindow(CChildWnd* child);
    // Moves a window, and shrinks it as far as it can shrink, so that all of it is in view.
    void FitIntoArea(QMdiSubWindow* child) const;
    void ActivateChildWindow(CChildWnd* child);

    QAction* Action(int command) const;
    QToolBar* toolBar() const { return toolBar_; }
    QLabel* messagePane() const { return messagePane_; }
    QLabel* indicator(const QString& name) const;
    int currentMenuId() const { return currentMenuId_; }

    bool RouteCommand(int command, bool execute);
    // Enables what the current route handles and refreshes the check marks.
    void UpdateCommandStates();
    // Builds the menu bar for the active window and the current recent-file list.
    void RebuildMenus();
    void UpdateTitles();

protected:
    // While a job runs the window stays: the job is cancelled and the window closes once
    // its run has ended, so the run's files are closed whole.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the window open as File > Open would open them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreateStatusBar();
    bool OnFrameCommand(int command, bool execute);
    void AddCommand(QMenu* menu, int command);
    void AddRecentFiles(QMenu* menu);
    void ForgetMenuItemInterfaces() const;
    // Refills the open-window entries at the end of the Window menu.
    void ListWindows(QMenu* menu);
    void OnActiveWindowChanged();
    void RefreshIndicators();
    void ArrangeIcons();

    CTavelinApp& app_;
    QMdiArea* mdiArea_;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    std::map<QString, QLabel*> indicators_;
    std::map<int, QAction*> actions_;
    int currentMenuId_ = 0;
};
