/*
 * Gives a test its own application, built on a profile in a temporary folder and on a message
 * recorder in place of message boxes. A test calls Start first, because app is null until then and
 * frame(), Run and Enabled go through it. File questions are answered from chosenFiles, and what
 * the application asked for is kept in the chooser fields.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>

#include "app/CMainFrame.h"
#include "app/CTavelinApp.h"
#include "settings/ProfileStore.h"
#include "viewer/ViewerTestSupport.h"

// A started application with its own profile and a file chooser that answers from a list.
class AppTest : public testing::Test {
protected:
    // ProfilePath reads folder, so folder has to stay declared before profile.
    AppTest() : profile(ProfilePath().toStdString()) {}
    // The application goes first, while the profile and messages it was built on still exist.
    ~AppTest() override {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString ProfilePath() const { return folder.filePath("profile.json"); }

    // With realFileDialog the application asks through its own file dialog.
    void Start(const QStringList& arguments = {"tavelin"}, bool realFileDialog = false) {
        app = std::make_unique<CTavelinApp>(profile, messages);
        if (realFileDialog) {
            ASSERT_TRUE(app->InitInstance(arguments));
            return;
        }
        // chosenFiles is read when the chooser is called, so a test may fill it after Start.
        app->SetFileChooser(
            [this](QWidget*, const QString& title, const QStringList& filters, bool multiple) {
                chooserTitle = title;
                chooserFilters = filters;
                chooserMultiple = multiple;
                return chosenFiles;
            });
        // A failure here leaves Start only; the calling test goes on.
        ASSERT_TRUE(app->InitInstance(arguments));
    }

    CMainFrame& frame() const { return *app->mainFrame(); }

    QStringList MenuTitles() const {
        QStringList titles;
        for (QAction* menu : frame().menuBar()->actions()) {
            titles << menu->text();
        }
        return titles;
    }

    bool Enabled(int command) const {
        frame().UpdateCommandStates();
        return frame().Action(command)->isEnabled();
    }

    bool Run(int command) const { return frame().RouteCommand(command, true); }

    // Lets closed windows and their documents go.
    static void SettleClosedWindows() {
        QCoreApplication::processEvents();
        // processEvents may leave deferred deletions queued, so they are sent by type, twice to
        // take any left by the first pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString WriteStream(const QString& name, int bytes) const {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray data(bytes, '\0');
        for (int i = 0; i < bytes; ++i) {
            // A repeating byte pattern: byte 37 is 259 & 0xFF = 3.
            data[i] = static_cast<char>((i * 7) & 0xFF);
        }
        file.write(data);
        return file.fileName();
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    std::unique_ptr<CTavelinApp> app;
    QStringList chosenFiles;
    QString chooserTitle;
    QStringList chooserFilters;
    bool chooserMultiple = false;
};
