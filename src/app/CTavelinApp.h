#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/RecentFileList.h"
#include "media/SourceHandover.h"
#include "viewer/ICommandTarget.h"
#include "viewer/IProcessingHost.h"

class QWidget;
class CChildWnd;
class CDocument;
class CMPEG4Doc;
class CMainFrame;
class DocumentKind;
class IUserMessages;
class ProfileStore;

// The application: its document kinds, the open documents, the recent-file list, the
// application-wide commands, and the record through which a window hands its source to
// the next processing job.
class CTavelinApp : public QObject, public ICommandTarget, public IProcessingHost {
    Q_OBJECT

public:
    // Asks for files to open: the dialog's title, its filters (the first is selected) and
    // whether several files may be chosen. Returns the chosen paths, empty on cancel.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& title,
                                                  const QStringList& filters, bool multiple)>;
    // Asks which kind New makes, from the kinds' names; the index, or -1 on cancel.
    using KindChooser = std::function<int(QWidget* parent, const QStringList& names)>;

    static constexpr const char* kCompany = "Local AppWizard-Generated Applications";
    static constexpr const char* kApplication = "Tavelin";
    static constexpr const char* kProcessingDocName = "MM Processing";

    CTavelinApp(ProfileStore& profile, IUserMessages& messages, QObject* parent = nullptr);
    ~CTavelinApp() override;

    // Start-up: registers the kinds and shows the main window. Nothing named in the
    // arguments is opened.
    bool InitInstance(const QStringList& arguments);

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    const std::vector<std::unique_ptr<DocumentKind>>& kinds() const { return kinds_; }
    std::vector<CDocument*> documents() const;
    RecentFileList& recentFiles() { return recentFiles_; }
    CDocument* currentProcessingDocument() const { return currentProcessingDocument_; }

    // Opens a path as the kind its extension names (a raw sequence when none does), or
    // activates the window of the document already open on it.
    CDocument* OpenDocumentFile(const QString& path);
    // The kind a path opens as: the one its extension names, else the one its content says.
    DocumentKind& KindForPath(const QString& path);
    CDocument* OpenNewDocument(DocumentKind& kind);
    // Another view of an open document in a window of its own.
    CChildWnd* CreateNewWindow(CDocument* document);
    // Opens a window with the stream decoded; null, with the user told, when the stream
    // cannot be read.
    CChildWnd* OpenDecodedView(DocumentKind& kind, CMPEG4Doc* document);
    void CloseDocument(CDocument* document);

    void OnFileNew();
    void OnFileOpen();
    void OnOpenSequence();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    void OnAppExit();

    SourceHandover& Handover() override { return handover_; }
    // Opens a new processing job, which takes the current handover.
    void OnMultiMediaProcessing() override;
    bool OnCommand(int command, bool execute) override;

    QStringList OpenSequenceFilters() const;
    QStringList OpenFilters() const;
    void SetFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }
    void SetKindChooser(KindChooser chooser) { chooseKind_ = std::move(chooser); }

signals:
    void RecentFilesChanged();

private:
    struct OpenDocument {
        CDocument* document;
        DocumentKind* kind;
    };

    void RegisterDocumentKinds();
    void Adopt(CDocument* document, DocumentKind& kind);
    void OnLastViewClosed(CDocument* document);
    CChildWnd* FirstWindowOf(const CDocument* document) const;

    ProfileStore& profile_;
    IUserMessages& messages_;
    RecentFileList recentFiles_;
    std::vector<std::unique_ptr<DocumentKind>> kinds_;
    std::vector<OpenDocument> open_;
    std::unique_ptr<CMainFrame> mainFrame_;
    SourceHandover handover_;
    CDocument* currentProcessingDocument_ = nullptr;
    FileChooser chooseFiles_;
    KindChooser chooseKind_;
};

// The running application once start-up has finished, or null.
CTavelinApp* TheApp();
