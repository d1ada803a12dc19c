/*
 * Runs the application with its main window and checks what a user would see: menus, toolbar,
 * titles, open documents and messages. The fixture starts it, stands in for the file chooser and
 * collects the messages shown. Commands are run by their ids, and their effect is read back from
 * the application's documents and the frame's windows. Modal dialogs block the call that opens
 * them, so the code that answers one is set up before that call. Tests that close windows let the
 * closing settle before they look at the result.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "AppTestFixture.h"
#include "app/CAboutDlg.h"
#include "app/CChildWnd.h"
#include "app/CMPEG4Doc.h"
#include "app/DocumentKind.h"
#include "app/RecentFileList.h"
#include "jobform/CMM_MainDoc.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CommandIds.h"
#include "widgets/ModalDialog.h"

namespace {

// The titles with their shortcut marks. The short bar belongs to the empty main window and to job
// windows, the long one to sequence and stream windows.
const QStringList kMainMenus{"&File", "&Help"};
const QStringList kPictureMenus{"&File", "&View", "&Sequence", "&Tools", "&Window", "&Help"};

// Writes a separator as "-", so comparing two lists checks the grouping of a menu along with its
// order and wording.
QStringList ActionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* action : actions) {
        texts << (action->isSeparator() ? QString("-") : action->text());
    }
    return texts;
}

TEST_F(AppTest, StartsEmptyEvenWithAFileOnTheCommandLine) {
    // The file exists and could be opened, so the empty window below is not due to a bad path.
    const QString path = WriteSequence(folder, "named.yuv", 176, 144, 1);
    Start({"tavelin", path});
    EXPECT_TRUE(app->documents().empty());
    EXPECT_TRUE(frame().mdiArea()->subWindowList().isEmpty());
    // The window state is a set of flags; this looks at one of them and allows others beside it.
    EXPECT_TRUE(frame().windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame().windowTitle(), "Tavelin");
    EXPECT_EQ(MenuTitles(), kMainMenus);
    EXPECT_EQ(frame().currentMenuId(), 128);
    EXPECT_EQ(frame().messagePane()->text(), "Ready");
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        // Stops at a missing indicator and names it, before its text is read through the pointer.
        ASSERT_NE(frame().indicator(name), nullptr) << name;
        EXPECT_EQ(frame().indicator(name)->text(), name);
    }
    EXPECT_EQ(TheApp(), app.get());
    EXPECT_EQ(QCoreApplication::organizationName(), "Local AppWizard-Generated Applications");
    EXPECT_EQ(QCoreApplication::applicationName(), "Tavelin");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(AppTest, ToolbarHoldsItsEntriesInOrderWithPromptsAndIcons) {
    Start();
    // The commands in toolbar order; 0 stands for a separator.
    const int expected[] = {Command::kOpenImage,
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
                            Command::kAppAbout};
    const QList<QAction*> actions = frame().toolBar()->actions();
    // Must hold before the loop, which uses the positions of the actions as indexes into expected.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const int command = expected[i];
        if (command == 0) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        // Compares pointers, not texts: the toolbar must hold the very action the frame hands out,
        // so that a change to its state shows in the toolbar too.
        EXPECT_EQ(actions[i], frame().Action(command)) << i;
        // An icon without an image gives a null pixmap, so this fails when a picture was not
        // found.
        EXPECT_FALSE(actions[i]->icon().pixmap(16, 16).isNull()) << i;
    }
    EXPECT_EQ(frame().toolBar()->iconSize(), QSize(16, 16));
    const std::pair<int, const char*> prompts[] = {
        {Command::kOpenImage, "Open image"},
        {Command::kOpenSequence, "Open sequence"},
        {Command::kOpenMpeg4Stream, "Open MPEG4 Clip"},
        {Command::kJogForward, "Sequence forward"},
        {Command::kJogBackward, "Sequence backward"},
        {Command::kPlay, "Sequence play"},
        {Command::kPause, "Sequence pause"},
        {Command::kRewind, "Sequence Rewind"},
    };
    // The same words serve as status bar prompt and as tooltip.
    for (const auto& [command, prompt] : prompts) {
        EXPECT_EQ(frame().Action(command)->statusTip(), prompt);
        EXPECT_EQ(frame().Action(command)->toolTip(), prompt);
    }
}

TEST_F(AppTest, StatusBarShowsAPromptAndThenReadyAgain) {
    Start();
    // Sends the frame the status tip event that hovering over the entry would cause, so no mouse
    // is needed.
    frame().Action(Command::kOpenSequence)->showStatusText(&frame());
    EXPECT_EQ(frame().statusBar()->currentMessage(), "Open sequence");
    // Takes away the temporary message only. "Ready" stands in a pane of its own and must still be
    // there.
    frame().statusBar()->clearMessage();
    EXPECT_TRUE(frame().statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(frame().messagePane()->text(), "Ready");
}

TEST_F(AppTest, ChoosesTheKindByExtensionWithoutRegardToCase) {
    Start();
    struct Case {
        const char* name;
        const char* kind;  // document name of the kind
        bool asksDimensions;
    };
    // The order counts: the entries at index 4 and 5 are looked up again after the loop. The mixed
    // case in "b.YUV", "c.Mp4" and "job.MMP" tests that case is ignored.
    const Case cases[] = {
        {"a.yuv", "Sequence", true},    {"b.YUV", "Sequence", true},
        {"clip.bin", "Sequence", true}, {"noextension", "Sequence", true},
        {"c.Mp4", "MPEG4", false},      {"job.MMP", "MM Processing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are all written the same way, so a difference in kind comes from the name.
        const QString path = WriteSequence(folder, c.name, 176, 144, 1);
        bool dialogShown = false;
        // Set up in every round, also where no dialog is expected, so that an unexpected one is
        // answered and noticed instead of blocking the test.
        const QPointer<QObject> answer = WhenModalAppears([&](QWidget* modal) {
            dialogShown = true;
            SelectEntry(qobject_cast<CSeqResolutionFrm*>(modal)->presetBox(), "176 x 144 - QCIF");
            qobject_cast<QDialog*>(modal)->accept();
        });
        CDocument* document = app->OpenDocumentFile(path);
        // A helper that met no dialog would otherwise still be waiting in the next round, with a
        // reference to a variable that is gone. If it has already deleted itself, the QPointer is
        // null and nothing happens.
        delete answer.data();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(dialogShown, c.asksDimensions);
        CChildWnd* active = frame().MDIGetActive();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->GetDocument(), document);
        EXPECT_EQ(active->kind().GetDocString(DocumentKind::kDocName), c.kind);
        EXPECT_EQ(document->title(), c.name);
        EXPECT_EQ(frame().windowTitle(), QString("Tavelin - %1").arg(c.name));
    }
    // Documents stay open from round to round, so the list has the order of the cases: index 4 is
    // c.Mp4 and index 5 is job.MMP.
    EXPECT_NE(qobject_cast<CMPEG4Doc*>(app->documents()[4]), nullptr);
    EXPECT_NE(qobject_cast<CMM_MainDoc*>(app->documents()[5]), nullptr);
    // A job opened from a file becomes the current processing document.
    EXPECT_EQ(app->currentProcessingDocument(), app->documents()[5]);
}

TEST_F(AppTest, AFileWhoseExtensionNamesNoKindOpensByItsContent) {
    Start();
    struct Case {
        const char* name;
        QByteArray head;
        const char* kind;
    };
    // The length is passed because the data holds zero bytes; without it QByteArray would stop at
    // the first one and stay empty.
    const QByteArray vol("\x00\x00\x01\xB0\x01\x00\x00\x01\xB5\x09", 10);
    const QByteArray layer("\x00\x00\x01\x00\x00\x00\x01\x20\x00\x84", 10);
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x18" directly followed by "ftyp" would swallow the f. The bytes of clip.m4v come back in
    // stream.yuv with the opposite result, which shows that a known extension wins.
    const Case cases[] = {
        {"clip.m4v", vol, "MPEG4"},
        {"clip.cmp", layer, "MPEG4"},
        {"clip.m4e", QByteArray("\x00\x00\x01\xB6\x10\x20", 6), "MPEG4"},
        {"clip.avi",
         QByteArray("RIFF\x10\x00\x00\x00"
                    "AVI LIST",
                    16),
         "MPEG4"},
        {"clip.mov",
         QByteArray("\x00\x00\x00\x18"
                    "ftypisom",
                    12),
         "MPEG4"},
        {"clip.y4m", QByteArray("YUV4MPEG2 W176 H144 F25:1\n"), "Sequence"},
        // Raw samples that happen to start like a start code of no stream.
        {"dark.bin", QByteArray("\x00\x00\x01\x80\x10\x10", 6), "Sequence"},
        {"grey.raw", QByteArray(64, '\x80'), "Sequence"},
        // The extension names a kind: it wins over the content.
        {"stream.yuv", vol, "Sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(folder.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.head);
        // Adds 176 * 144 * 3 / 2 = 38016 bytes, one 4:2:0 picture of that size, so the files do
        // not end right after their first bytes.
        file.write(QByteArray(176 * 144 * 3 / 2, '\x80'));
        file.close();
        // Only asks for the kind and opens nothing, so no dialog has to be answered here.
        EXPECT_EQ(app->KindForPath(file.fileName()).GetDocString(DocumentKind::kDocName), c.kind);
    }
}

TEST_F(AppTest, OpeningAnOpenFileActivatesItsWindow) {
    Start();
    const QString sequence = WriteSequence(folder, "a.yuv", 176, 144, 2);
    const QString stream = WriteStream("b.mp4", 1000);
    AnswerDimensionsDialog("176 x 144 - QCIF");
    CDocument* first = app->OpenDocumentFile(sequence);
    ASSERT_NE(first, nullptr);
    app->OpenDocumentFile(stream);
    // Makes sure the stream's window is in front, as otherwise the activation checked below would
    // prove nothing.
    EXPECT_NE(frame().MDIGetActive()->GetDocument(), first);
    // No dialog this time: the open document is reused.
    EXPECT_EQ(app->OpenDocumentFile(folder.filePath("./a.yuv")), first);
    // The path was spelled with "./" in it and still led to the same document, so the match is not
    // by the plain text of the path. Neither the windows nor the documents have grown in number.
    EXPECT_EQ(frame().MDIGetActive()->GetDocument(), first);
    EXPECT_EQ(frame().mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(app->documents().size(), 2u);
}

TEST_F(AppTest, MenuBarFollowsTheActiveWindowKind) {
    Start();
    // The File menu as it is before any file has been opened, with "Recent File" in the place of
    // the list.
    EXPECT_EQ(ActionTexts(frame().menuBar()->actions().front()->menu()->actions()),
              (QStringList{"-", "Open &Image", "Open &Sequence", "Open &MPEG4(Xvid) Stream",
                           "Open &H264 Stream", "-", "Recent File", "-", "&Close", "E&xit"}));
    AnswerDimensionsDialog("176 x 144 - QCIF");
    app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 1));
    // Sequence and stream windows show the same menu titles, so the id, 213 or 214, is what tells
    // their menus apart.
    EXPECT_EQ(frame().currentMenuId(), 213);
    EXPECT_EQ(MenuTitles(), kPictureMenus);
    // Fetched after the file is open, since the bar changes with the kind of window. Index 2 is
    // Sequence, 3 is Tools and 4 is Window.
    const QList<QAction*> menus = frame().menuBar()->actions();
    EXPECT_EQ(
        ActionTexts(menus[2]->menu()->actions()),
        (QStringList{"Jog &Forward", "Jog &Backward", "&Play", "&Pause", "&Rewind", "&Goto Frame",
                     "-", "Zoom &In", "Zoom &Out", "&Luminance Only", "&Change Size", "S&tatus Bar",
                     "-", "&Synchronize Playback", "Property"}));
    EXPECT_EQ(ActionTexts(menus[3]->menu()->actions()),
              (QStringList{"&Subtract", "&MultiMedia Processing ..."}));
    EXPECT_EQ(ActionTexts(menus[4]->menu()->actions()),
              (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons"}));
    app->OpenDocumentFile(WriteStream("b.mp4", 1000));
    EXPECT_EQ(frame().currentMenuId(), 214);
    EXPECT_EQ(MenuTitles(), kPictureMenus);
    // The sequence and the stream are still open, yet the short bar returns: the active window
    // decides, not the list of documents.
    Run(Command::kMultiMediaProcessing);
    EXPECT_EQ(frame().currentMenuId(), 128);
    EXPECT_EQ(MenuTitles(), kMainMenus);
}

TEST_F(AppTest, CommandsWithoutAHandlerAreDisabled) {
    Start();
    // With no document window open, stepping, playing and closing have nothing to act on, while
    // the commands that open or create something work.
    for (int command :
         {Command::kJogForward, Command::kJogBackward, Command::kPlay, Command::kPause,
          Command::kRewind, Command::kFileClose, Command::kOpenImage, Command::kOpenH264Stream}) {
        EXPECT_FALSE(Enabled(command)) << command;
    }
    for (int command :
         {Command::kOpenSequence, Command::kOpenMpeg4Stream, Command::kMultiMediaProcessing,
          Command::kAppAbout, Command::kAppExit, Command::kFileNew, Command::kFileOpen}) {
        EXPECT_TRUE(Enabled(command)) << command;
    }
    // Opens a sequence, which brings handlers for the playing, zooming and window commands.
    // Opening an image or an H264 stream stays disabled even then.
    AnswerDimensionsDialog("176 x 144 - QCIF");
    app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 1));
    for (int command : {Command::kOpenImage, Command::kOpenImageMenu, Command::kOpenH264Stream,
                        Command::kOptions}) {
        EXPECT_FALSE(Enabled(command)) << command;
    }
    for (int command : {Command::kJogForward,
                        Command::kJogBackward,
                        Command::kPlay,
                        Command::kPause,
                        Command::kRewind,
                        Command::kMultiMediaProcessing,
                        Command::kNewWindow,
                        Command::kCascade,
                        Command::kTile,
                        Command::kArrangeIcons,
                        Command::kViewToolbar,
                        Command::kViewStatusBar,
                        Command::kGotoFrame,
                        Command::kZoomIn,
                        Command::kZoomOut,
                        Command::kLuminanceOnly,
                        Command::kChangeSize,
                        Command::kSequenceStatusBar,
                        Command::kSynchronizePlayback,
                        Command::kProperty,
                        Command::kSubtract}) {
        EXPECT_TRUE(Enabled(command)) << command;
    }
    // Brings a job window to the front. Play is disabled again although the sequence is still
    // open, so the state follows the active window.
    Run(Command::kMultiMediaProcessing);
    EXPECT_FALSE(Enabled(Command::kPlay));
    EXPECT_TRUE(Enabled(Command::kMultiMediaProcessing));
}

TEST_F(AppTest, OpenSequenceOpensEveryChosenFileInOrder) {
    Start();
    for (const char* name : {"one.yuv", "two.yuv", "three.yuv"}) {
        chosenFiles << WriteSequence(folder, name, 176, 144, 1);
    }
    // One answer for each of the three raw files, as each shows its own dimensions dialog.
    AnswerDimensionsDialog("176 x 144 - QCIF", 3);
    // The stream command takes raw sequences just as well: it offers the same choice of files, and
    // the kind of each document comes from the file.
    Run(Command::kOpenMpeg4Stream);
    EXPECT_EQ(chooserTitle, "Open");
    EXPECT_TRUE(chooserMultiple);
    EXPECT_EQ(chooserFilters,
              (QStringList{"Sequence Files (*.yuv *.mmp *.mp4 *.y4m)", "Raw YUV Files (*.yuv)",
                           "MultiMedia Processing Files (*.mmp)", "MPEG4 Compressed Stream (*.mp4)",
                           "YUV4MPEG2 Sequences (*.y4m)", "All Files (*)"}));
    const auto documents = app->documents();
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0]->title(), "one.yuv");
    EXPECT_EQ(documents[1]->title(), "two.yuv");
    EXPECT_EQ(documents[2]->title(), "three.yuv");
    // Replaces the list; adding to it would hand the first three files to the next command again.
    chosenFiles = {WriteStream("single.mp4", 10)};
    // Unlike the command above, this one lets the user pick a single file and offers five filters
    // instead of six.
    Run(Command::kFileOpen);
    EXPECT_FALSE(chooserMultiple);
    EXPECT_EQ(chooserFilters.size(), 5);
    EXPECT_EQ(app->documents().size(), 4u);
}

TEST_F(AppTest, EachDimensionsDialogNamesItsFile) {
    Start();
    for (const char* name : {"first.yuv", "second.yuv"}) {
        chosenFiles << WriteSequence(folder, name, 176, 144, 1);
    }
    QStringList titles;
    // The count of 2 makes the helper serve both dialogs, one after the other, so the titles
    // arrive in the order of the files.
    WhenModalAppears(
        [&titles](QWidget* modal) {
            titles << modal->windowTitle();
            SelectEntry(qobject_cast<CSeqResolutionFrm*>(modal)->presetBox(), "176 x 144 - QCIF");
            qobject_cast<QDialog*>(modal)->accept();
        },
        2);
    Run(Command::kOpenSequence);
    EXPECT_EQ(titles, (QStringList{"first.yuv - Enter Sequence Dimensions and Format",
                                   "second.yuv - Enter Sequence Dimensions and Format"}));
    EXPECT_EQ(app->documents().size(), 2u);
}

TEST_F(AppTest, ARecentSequenceThatIsGoneIsReportedBeforeItsDimensionsAreAsked) {
    Start();
    const QString path = WriteSequence(folder, "gone.yuv", 176, 144, 1);
    AnswerDimensionsDialog("176 x 144 - QCIF");
    CDocument* document = app->OpenDocumentFile(path);
    ASSERT_NE(document, nullptr);
    // Closing the document keeps its path in the recent files but makes sure that opening it again
    // cannot simply return the open document.
    app->CloseDocument(document);
    SettleClosedWindows();
    ASSERT_TRUE(app->documents().empty());
    ASSERT_TRUE(QFile::remove(path));
    bool asked = false;
    // Rejects a dialog that should not appear, so that the test fails with a clear result instead
    // of waiting in a modal loop.
    const QPointer<QObject> watch = WhenModalAppears([&asked](QWidget* modal) {
        asked = true;
        qobject_cast<QDialog*>(modal)->reject();
    });
    app->OnOpenRecentFile(static_cast<int>(app->recentFiles().entries().indexOf(path)));
    // The helper holds a reference to a local variable and was not used up if no dialog came, so
    // it is removed here.
    delete watch.data();
    EXPECT_FALSE(asked);
    // Exactly one message, with the entry dropped from the list as well; the text is read only
    // after the count is known.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Cannot find this file."), std::string::npos);
    EXPECT_FALSE(app->recentFiles().entries().contains(path));
    EXPECT_TRUE(app->documents().empty());
}

TEST_F(AppTest, OpenSequenceUsesAMultipleChoiceDialogOfExistingFiles) {
    // With true as the second argument the command shows a real QFileDialog, which the code below
    // then operates.
    Start({"tavelin"}, true);
    const QString stream = WriteStream("picked.mp4", 10);
    QStringList filters;
    // Starts with a mode other than the expected one, so the check below fails if the dialog never
    // appears.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString suffix;
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Some other modal window is closed after the report, as it would keep the command from
        // returning.
        if (dialog == nullptr) {
            ADD_FAILURE() << modal->metaObject()->className();
            modal->close();
            return;
        }
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        suffix = dialog->defaultSuffix();
        EXPECT_EQ(dialog->selectedNameFilter(), filters.value(0));
        EXPECT_EQ(dialog->windowTitle(), "Open");
        dialog->setDirectory(folder.path());
        dialog->selectFile(stream);
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Run(Command::kOpenSequence);
    EXPECT_EQ(filters.size(), 6);
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(suffix, "yuv");
    ASSERT_EQ(app->documents().size(), 1u);
    EXPECT_EQ(app->documents()[0]->pathName(), stream);
}

TEST_F(AppTest, RecentFilesKeepTheTenNewestAcrossRestarts) {
    Start();
    QStringList paths;
    // One file more than the list holds: with s0 to s10 opened, s0 drops out, s10 is at the front
    // and s1 at the end.
    for (int i = 0; i < 11; ++i) {
        paths << WriteStream(QString("s%1.mp4").arg(i), 10);
        app->OpenDocumentFile(paths.back());
    }
    const QStringList& entries = app->recentFiles().entries();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), paths[10]);
    EXPECT_EQ(entries.back(), paths[1]);
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1", ""), paths[10].toStdString());
    // Ends the first run completely before the second one starts. The profile stays in the
    // fixture, so the list can come back from it.
    app.reset();
    SettleClosedWindows();

    Start();
    EXPECT_EQ(app->recentFiles().entries().front(), paths[10]);
    // The newest entry has the shortcut 1, and the tenth is written "1&0", with 0 as its shortcut.
    const QStringList fileMenu =
        ActionTexts(frame().menuBar()->actions().front()->menu()->actions());
    EXPECT_TRUE(fileMenu.contains("&1 " + paths[10]));
    EXPECT_TRUE(fileMenu.contains("1&0 " + paths[1]));
    // Index 9 is the tenth entry, s1. Opening it moves it to the front.
    app->OnOpenRecentFile(9);
    ASSERT_EQ(app->documents().size(), 1u);
    EXPECT_EQ(app->documents()[0]->pathName(), paths[1]);
    EXPECT_EQ(app->recentFiles().entries().front(), paths[1]);
    // An entry whose file has gone is reported and dropped.
    QFile::remove(paths[5]);
    // Looked up and not written as a number, since the move has shifted the entries: s5 was at
    // index 5 and is now at 6.
    const int gone = static_cast<int>(app->recentFiles().entries().indexOf(paths[5]));
    app->OnOpenRecentFile(gone);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_FALSE(app->recentFiles().entries().contains(paths[5]));
    EXPECT_EQ(app->documents().size(), 1u);
    // An "&" in a name is shown as it is, not taken as a shortcut mark.
    const QString ampersand = WriteStream("R&D.mp4", 10);
    app->OpenDocumentFile(ampersand);
    // Qt draws "&&" as a single ampersand, so "R&D.mp4" must stand in the menu as "R&&D.mp4". The
    // copy is needed because replace changes the string itself.
    EXPECT_TRUE(ActionTexts(frame().menuBar()->actions().front()->menu()->actions())
                    .contains("&1 " + QString(ampersand).replace("&", "&&")));
}

TEST_F(AppTest, NewOffersTheThreeKindsAndNamesUntitledDocuments) {
    Start();
    QStringList offered;
    int answer = 0;
    // Takes the place of the dialog that asks for the kind. It returns an index into the names and
    // reads answer at each call, so the test changes the choice by assigning to it.
    app->SetKindChooser([&](QWidget*, const QStringList& names) {
        offered = names;
        return answer;
    });
    Run(Command::kFileNew);
    EXPECT_EQ(offered, (QStringList{"Seq", "MultiMediaPro", "Mp4"}));
    ASSERT_EQ(app->documents().size(), 1u);
    EXPECT_EQ(app->documents()[0]->title(), "Seq1");
    EXPECT_NE(qobject_cast<CSequenceDoc*>(app->documents()[0]), nullptr);
    // The number counts within a kind: the second sequence is Seq2, while the first stream below
    // is "Mp4" followed by 1.
    Run(Command::kFileNew);
    EXPECT_EQ(app->documents()[1]->title(), "Seq2");
    answer = 2;
    Run(Command::kFileNew);
    EXPECT_EQ(app->documents()[2]->title(), "Mp41");
    // A choice of -1 means cancelled, so the number of documents stays at three.
    answer = -1;
    Run(Command::kFileNew);
    EXPECT_EQ(app->documents().size(), 3u);
    // An untitled sequence has no file: stepping shows the black picture and changes nothing.
    Run(Command::kJogForward);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(AppTest, NewWindowShowsTheDocumentTwiceAndCloseClosesBoth) {
    Start();
    AnswerDimensionsDialog("176 x 144 - QCIF");
    CDocument* document = app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 3));
    Run(Command::kNewWindow);
    // Creation order keeps windows[0] the first window, whichever one is active.
    const QList<QMdiSubWindow*> windows = frame().mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->windowTitle(), "a.yuv:1");
    EXPECT_EQ(windows[1]->windowTitle(), "a.yuv:2");
    EXPECT_EQ(frame().windowTitle(), "Tavelin - a.yuv:2");
    // The Window menu ends with the open windows, the active one checked.
    QMenu* windowMenu = frame().menuBar()->actions()[4]->menu();
    // The open windows are put into the menu when it is about to show, so the signal is sent by
    // hand in place of a click.
    emit windowMenu->aboutToShow();
    const QList<QAction*> entries = windowMenu->actions();
    // Skips the four fixed entries. The separator is then at index 4 and the windows at 5 and 6.
    EXPECT_EQ(ActionTexts(entries).mid(4), (QStringList{"-", "&1 a.yuv:1", "&2 a.yuv:2"}));
    EXPECT_FALSE(entries[5]->isChecked());
    EXPECT_TRUE(entries[6]->isChecked());
    entries[5]->trigger();
    EXPECT_EQ(frame().MDIGetActive(), windows[0]);
    // Closes one window of the two. The document stays open, and the window left loses its number,
    // as there is nothing to tell it apart from.
    windows[1]->close();
    SettleClosedWindows();
    EXPECT_EQ(windows[0]->windowTitle(), "a.yuv");
    Run(Command::kNewWindow);
    // Two views again, so that the Close command below is seen to close the document with both
    // windows. The pointer is not used after that.
    ASSERT_EQ(document->views().size(), 2u);
    Run(Command::kFileClose);
    SettleClosedWindows();
    EXPECT_TRUE(frame().mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(app->documents().empty());
    EXPECT_EQ(frame().windowTitle(), "Tavelin");
}

TEST_F(AppTest, AboutBoxShowsTheVersionLine) {
    Start();
    QString shownLine;
    WhenModalAppears([&](QWidget* modal) {
        EXPECT_NE(qobject_cast<CAboutDlg*>(modal), nullptr);
        for (const QLabel* label : modal->findChildren<QLabel*>()) {
            // Goes through all labels and keeps the last one that has text.
            if (!label->text().isEmpty()) {
                shownLine = label->text();
            }
        }
        qobject_cast<QDialog*>(modal)->accept();
    });
    EXPECT_TRUE(Run(Command::kAppAbout));
    // The macro must be a string literal, since the compiler joins it with the text before it.
    EXPECT_EQ(shownLine, "Tavelin   ---  Version " TAVELIN_VERSION);
}

// The broken file has to be in place before the start, which is when the profile is read.
TEST_F(AppTest, DamagedProfileIsReportedOnceAtStartUp) {
    QFile damaged(ProfilePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not json");
    damaged.close();
    Start();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("damaged"), std::string::npos);
}

TEST_F(AppTest, ToolbarAndStatusBarCanBeHidden) {
    Start();
    EXPECT_TRUE(frame().Action(Command::kViewToolbar)->isChecked());
    Run(Command::kViewToolbar);
    // Brings the check mark up to date before it is read below.
    frame().UpdateCommandStates();
    // Asks whether the bar would show if the frame did, so the answer does not depend on the frame
    // being on the screen.
    EXPECT_FALSE(frame().toolBar()->isVisibleTo(&frame()));
    EXPECT_FALSE(frame().Action(Command::kViewToolbar)->isChecked());
    Run(Command::kViewStatusBar);
    EXPECT_FALSE(frame().statusBar()->isVisibleTo(&frame()));
}

}  // namespace

namespace {

TEST_F(AppTest, FilesDroppedOnTheMainWindowOpenInTheirOrder) {
    Start();
    const QString y4m = folder.filePath("clip.y4m");
    {
        // The file lives in a block of its own, so it is closed and fully written before it is
        // dropped. It holds one picture of 38016 bytes behind its headers.
        QFile file(y4m);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("YUV4MPEG2 W176 H144 F25:1\nFRAME\n" + QByteArray(38016, 'A'));
    }
    const QString raw = WriteSequence(folder, "b.yuv", 176, 144, 1);
    QMimeData data;
    // The address between the two files is no local file. It must be passed over without a message
    // and without stopping the file after it.
    data.setUrls(
        {QUrl::fromLocalFile(y4m), QUrl("https://example.org/x.yuv"), QUrl::fromLocalFile(raw)});
    // Events are built and sent directly to the frame, so no drag with the mouse is needed.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The .y4m file needs no dimensions; the raw one asks for them.
    AnswerDimensionsDialog("176 x 144 - QCIF");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the drop has been handled, with the dimensions dialog answered
    // inside it, so both documents can be checked at once.
    QApplication::sendEvent(&frame(), &drop);
    ASSERT_EQ(app->documents().size(), 2u);
    EXPECT_EQ(app->documents()[0]->title(), "clip.y4m");
    EXPECT_EQ(app->documents()[1]->title(), "b.yuv");
    EXPECT_TRUE(messages.texts.empty());

    // Data without any file must be refused when it enters the window.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(AppTest, TheSequenceSwitchesCarryTheActiveWindowsCheckMarks) {
    Start();
    AnswerDimensionsDialog("176 x 144 - QCIF");
    app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 2));
    for (int command :
         {Command::kLuminanceOnly, Command::kSequenceStatusBar, Command::kSynchronizePlayback}) {
        // The states are refreshed before the mark is read as off. After the trigger there is no
        // refresh: the mark must be right by then.
        frame().UpdateCommandStates();
        EXPECT_FALSE(frame().Action(command)->isChecked()) << command;
        frame().Action(command)->trigger();
        EXPECT_TRUE(frame().Action(command)->isChecked()) << command;
    }
}

TEST_F(AppTest, TheKeyboardGoesBackToTheMainWindowWhenTheDimensionsDialogCloses) {
    Start();
    // Gives the frame the keyboard to begin with, so the check at the end can tell that the dialog
    // gave it back.
    QApplication::setActiveWindow(&frame());
    AnswerDimensionsDialog("176 x 144 - QCIF");
    ASSERT_NE(app->OpenDocumentFile(WriteSequence(folder, "clip.yuv", 176, 144, 2)), nullptr);
    // The change of the active window may still be waiting as an event when the dialog has closed.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &frame());
}

// A command can come in while a message is closing, before the message's event loop has
// ended, as when a screen reader presses OK and at once a toolbar button: the window that
// command opens keeps the keyboard, and stays the one commands go to.
TEST_F(AppTest, AWindowOpenedWhileAMessageClosesStaysTheActiveOne) {
    Start();
    QApplication::setActiveWindow(&frame());
    AnswerDimensionsDialog("176 x 144 - QCIF");
    CDocument* sequence = app->OpenDocumentFile(WriteSequence(folder, "a.yuv", 176, 144, 2));
    ASSERT_NE(sequence, nullptr);
    QCoreApplication::processEvents();
    const QString stream = WriteStream("b.mp4", 1000);
    CDocument* opened = nullptr;
    QMessageBox message(QMessageBox::Information, "Tavelin", "Done", QMessageBox::Ok, &frame());
    // A timer of 0 ms fires as soon as the message's event loop runs, that is, inside RunModal
    // below. With the message as its context, it cannot fire after the message is gone.
    QTimer::singleShot(0, &message, [&] {
        // accept asks the loop to end, but the loop goes on until this function returns, so the
        // stream is opened while the message is still closing.
        message.accept();
        opened = app->OpenDocumentFile(stream);
    });
    RunModal(message);
    // Lets a late change of the active window happen before the check, which would otherwise miss
    // it.
    QCoreApplication::processEvents();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(frame().MDIGetActive(), nullptr);
    // The stream's window must still be in front; the sequence's window was the active one when
    // the message appeared.
    EXPECT_EQ(frame().MDIGetActive()->GetDocument(), opened);
}

}  // namespace
