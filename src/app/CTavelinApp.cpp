/*
 * Owns the open documents and the registered document kinds, and runs the application-level
 * commands. A path goes through KindForPath to a kind, which creates the document; once the
 * document has accepted the file, Adopt records it in open_, connects its signals and gives it a
 * window. The way out is the reverse: closing a document's last view brings OnLastViewClosed,
 * which drops it from open_ and deletes it. InitInstance must run first, since it fills kinds_ and
 * creates the frame that the opening and closing paths use.
 */
#include "app/CTavelinApp.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QScreen>
#include <algorithm>

#include "app/CAboutDlg.h"
#include "app/CChildWnd.h"
#include "app/CMPEG4Doc.h"
#include "app/CMPEG4View.h"
#include "app/CMainFrame.h"
#include "app/DocumentKind.h"
#include "jobform/CMM_MainDoc.h"
#include "jobform/CMM_MainView.h"
#include "settings/ProfileStore.h"
#include "viewer/CDecodedStreamView.h"
#include "viewer/CSequenceDoc.h"
#include "viewer/CSequenceView.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"
#include "widgets/ModalDialog.h"
#include "workbench/UserMessages.h"

namespace {

// Set by InitInstance and cleared by the destructor, so TheApp returns null before start-up and
// after teardown.
CTavelinApp* gTheApp = nullptr;

// An empty list means that the user cancelled. The filters must hold at least one entry, as the
// first is preselected.
QStringList ChooseWithDialog(QWidget* parent, const QString& title, const QStringList& filters,
                             bool multiple) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix("yuv");
    dialog.setOption(QFileDialog::ReadOnly, false);
    return RunModal(dialog) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

int ChooseKindWithDialog(QWidget* parent, const QStringList& names) {
    bool chosen = false;
    const QString name = QInputDialog::getItem(parent, "New", "New", names, 0, false, &chosen,
                                               Qt::WindowFlags(), Qt::ImhNone);
    // The list is not editable, so the name is one of those offered and its position is the
    // kind's; -1 stands for cancel.
    return chosen ? static_cast<int>(names.indexOf(name)) : -1;
}

QString Pattern(const DocumentKind& kind) {
    return "*" + kind.GetDocString(DocumentKind::kFilterExt);
}

const char* const kAllFilesFilter = "All Files (*)";
// Sequences that name their own size; they open as raw sequences do, without the
// dimensions dialog, so they are offered beside them.
const char* const kY4mPattern = "*.y4m";
const char* const kY4mFilesFilter = "YUV4MPEG2 Sequences (*.y4m)";

// Windows of the kinds that show pictures: a view of the document inside its child window.
template <typename Document, typename View, typename Child>
DocumentKind::WindowFactory PictureWindowFactory(IProcessingHost* host) {
    // The document has to come from the same kind's creator. A Document type that does not match
    // it would make the cast fail and hand the view a null document.
    return [host](DocumentKind& kind, CDocument* document) -> CChildWnd* {
        return new Child(kind, document, new View(qobject_cast<Document*>(document), host));
    };
}

}  // namespace

CTavelinApp* TheApp() {
    return gTheApp;
}

CTavelinApp::CTavelinApp(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : QObject(parent),
      profile_(profile),
      messages_(messages),
      recentFiles_(profile),
      chooseFiles_(ChooseWithDialog),
      chooseKind_(ChooseKindWithDialog) {}

CTavelinApp::~CTavelinApp() {
    if (gTheApp == this) {
        gTheApp = nullptr;
    }
    // Windows go first: their views let go of the documents, which are deleted after. The
    // documents no longer report to a frame or application that is being torn down.
    for (const OpenDocument& open : open_) {
        // Otherwise a view going with the frame could set off OnLastViewClosed, which would erase
        // from open_ and schedule a second deletion of a document that is deleted below.
        open.document->disconnect();
    }
    mainFrame_.reset();
    for (const OpenDocument& open : open_) {
        open.document->DeleteContents();
        delete open.document;
    }
}

bool CTavelinApp::InitInstance(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(kCompany);
    QCoreApplication::setApplicationName(kApplication);
    // Read before the frame is made, because its constructor builds the first menus from this
    // list.
    recentFiles_.ReadList();
    RegisterDocumentKinds();
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    // The command line is read but never acted on: start-up opens no document.
    static_cast<void>(arguments);
    // Maximised, as users of such tools expect; without a window manager to maximise it, it
    // covers the screen's work area all the same.
    if (const QScreen* screen = mainFrame_->screen()) {
        mainFrame_->setGeometry(screen->availableGeometry());
    }
    mainFrame_->showMaximized();
    gTheApp = this;
    if (const auto notice = profile_.TakeNotice()) {
        messages_.ShowMessage(*notice);
    }
    return true;
}

std::vector<CDocument*> CTavelinApp::documents() const {
    std::vector<CDocument*> documents;
    for (const OpenDocument& open : open_) {
        documents.push_back(open.document);
    }
    return documents;
}

// The order is part of the behaviour: the first kind is the fallback in KindForPath, OnFileNew
// picks by position, and the file filters are offered in this order. The text of each kind is a
// list of newline-separated fields that GetDocString reads.
void CTavelinApp::RegisterDocumentKinds() {
    kinds_.push_back(std::make_unique<DocumentKind>(
        213, CMainFrame::kSequenceMenu,
        "\nSequence\nSeq\nRaw YUV Files (*.yuv)\n.yuv\nSeq.Document\nSequence.Document",
        [this] { return new CSequenceDoc(profile_, messages_); },
        PictureWindowFactory<CSequenceDoc, CSequenceView, CSequenceChildWnd>(this)));
    kinds_.push_back(std::make_unique<DocumentKind>(
        210, CMainFrame::kMainMenu,
        "\nMM Processing\nMultiMediaPro\nMultiMedia Processing Files "
        "(*.mmp)\n.mmp\nMultiMediaPro.Document\nMultiMedia Processing File",
        [this] {
            auto* document = new CMM_MainDoc(messages_);
            // currentProcessingDocument_ follows this signal; OnLastViewClosed clears it again, so
            // that it does not point at a deleted document.
            connect(document, &CMM_MainDoc::OpenedFromFile, this,
                    [this](CDocument* opened) { currentProcessingDocument_ = opened; });
            return document;
        },
        [this](DocumentKind& kind, CDocument* document) -> CChildWnd* {
            auto* job = qobject_cast<CMM_MainDoc*>(document);
            return new CMMChildWnd(kind, document,
                                   new CMM_MainView(job, handover_, profile_, messages_));
        }));
    kinds_.push_back(std::make_unique<DocumentKind>(
        214, CMainFrame::kMpeg4Menu,
        "\nMPEG4\nMp4\nMPEG4 Compressed Stream (*.mp4)\n.mp4\nMPEG4.Document\nMPEG4 Compressed "
        "File",
        [this] { return new CMPEG4Doc(profile_, messages_); },
        [this](DocumentKind& kind, CDocument* document) -> CChildWnd* {
            auto* view = new CMPEG4View(qobject_cast<CMPEG4Doc*>(document), this);
            // The view only signals; the window is opened here. The kind is captured by reference,
            // which holds because kinds_ keeps each kind behind a unique_ptr, at an address that
            // does not move when the vector grows.
            connect(view, &CMPEG4View::DecodedViewRequested, this,
                    [this, &kind](CMPEG4Doc* stream) { OpenDecodedView(kind, stream); });
            return new CMPEG4ChildWnd(kind, document, view);
        }));
}

// The extension wins over the contents, and the file is read only when no extension matches. An
// unreadable or unrecognised file ends up with the first kind, the raw sequence.
DocumentKind& CTavelinApp::KindForPath(const QString& path) {
    for (const auto& kind : kinds_) {
        if (kind->MatchesExtension(path)) {
            return *kind;
        }
    }
    // No extension of ours (".m4v", ".cmp", ".avi", ...): the file's first bytes choose.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) &&
        KindByContent(file.read(kContentHeadBytes)) == ContentKind::Mpeg4Stream) {
        for (const auto& kind : kinds_) {
            if (kind->menuId() == CMainFrame::kMpeg4Menu) {
                return *kind;
            }
        }
    }
    return *kinds_.front();
}

// Returns null when the document refuses the file. A path that is already open gives back that
// document and brings its oldest window forward instead of loading it again; documents without a
// path are passed over in that search.
CDocument* CTavelinApp::OpenDocumentFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const OpenDocument& open : open_) {
        if (!open.document->pathName().isEmpty() && open.document->pathName() == absolute) {
            if (CChildWnd* window = FirstWindowOf(open.document)) {
                mainFrame_->ActivateChildWindow(window);
            }
            return open.document;
        }
    }
    DocumentKind& kind = KindForPath(path);
    CDocument* document = kind.CreateDocument();
    if (!document->OnOpenDocument(absolute)) {
        // The document has not been adopted yet and has no window, so it can be deleted at once.
        document->DeleteContents();
        delete document;
        return nullptr;
    }
    Adopt(document, kind);
    recentFiles_.Add(document->pathName());
    emit RecentFilesChanged();
    return document;
}

CDocument* CTavelinApp::OpenNewDocument(DocumentKind& kind) {
    CDocument* document = kind.CreateDocument();
    document->SetTitle(kind.NextUntitledTitle());
    Adopt(document, kind);
    return document;
}

// Recording and connecting come before the window, so that view changes made while the window is
// built already reach UpdateTitles, and CreateNewWindow can find the kind later.
void CTavelinApp::Adopt(CDocument* document, DocumentKind& kind) {
    document->setParent(this);
    open_.push_back({document, &kind});
    connect(document, &CDocument::LastViewClosed, this, &CTavelinApp::OnLastViewClosed);
    connect(document, &CDocument::ViewsChanged, mainFrame_.get(), &CMainFrame::UpdateTitles);
    mainFrame_->AddChildWindow(kind.CreateChildWindow(document));
}

CChildWnd* CTavelinApp::CreateNewWindow(CDocument* document) {
    const auto found = std::find_if(open_.begin(), open_.end(), [document](const OpenDocument& o) {
        return o.document == document;
    });
    if (found == open_.end()) {
        return nullptr;
    }
    CChildWnd* window = found->kind->CreateChildWindow(document);
    mainFrame_->AddChildWindow(window);
    return window;
}

CChildWnd* CTavelinApp::OpenDecodedView(DocumentKind& kind, CMPEG4Doc* document) {
    std::optional<std::vector<uint8_t>> stream = document->ReadWholeStream();
    if (!stream) {
        return nullptr;
    }
    auto* view = new CDecodedStreamView(document, std::move(*stream));
    // A refusal is reported, yet the window still opens with the view.
    if (!view->refusal().isEmpty()) {
        messages_.ShowMessage(view->refusal().toStdString());
    }
    auto* window = new CMPEG4ChildWnd(kind, document, view);
    // A view hint of 720 x 576 asks for 736 x 616; in an area of 700 x 500 the window gets 700 x
    // 500.
    window->resize((view->sizeHint() + QSize(16, 40)).boundedTo(mainFrame_->mdiArea()->size()));
    mainFrame_->AddChildWindow(window);
    return window;
}

void CTavelinApp::CloseDocument(CDocument* document) {
    // Only the windows are closed here; the document itself goes through OnLastViewClosed when its
    // last view has closed. subWindowList returns a copy, so the loop can close windows as it
    // goes.
    for (QMdiSubWindow* window : mainFrame_->mdiArea()->subWindowList()) {
        auto* child = qobject_cast<CChildWnd*>(window);
        if (child != nullptr && child->GetDocument() == document) {
            child->close();
        }
    }
}

void CTavelinApp::OnLastViewClosed(CDocument* document) {
    const auto found = std::find_if(open_.begin(), open_.end(), [document](const OpenDocument& o) {
        return o.document == document;
    });
    if (found == open_.end()) {
        return;
    }
    // Erased first, so a repeated signal finds nothing and returns above.
    open_.erase(found);
    if (currentProcessingDocument_ == document) {
        currentProcessingDocument_ = nullptr;
    }
    document->DeleteContents();
    // deleteLater, because the document is still in the middle of sending the signal that led
    // here.
    document->deleteLater();
}

CChildWnd* CTavelinApp::FirstWindowOf(const CDocument* document) const {
    for (QMdiSubWindow* window : mainFrame_->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        auto* child = qobject_cast<CChildWnd*>(window);
        if (child != nullptr && child->GetDocument() == document) {
            return child;
        }
    }
    return nullptr;
}

void CTavelinApp::OnFileNew() {
    QStringList names;
    for (const auto& kind : kinds_) {
        names << kind->GetDocString(DocumentKind::kFileNewName);
    }
    const int chosen = chooseKind_(mainFrame_.get(), names);
    if (chosen >= 0 && chosen < static_cast<int>(kinds_.size())) {
        OpenNewDocument(*kinds_[static_cast<size_t>(chosen)]);
    }
}

void CTavelinApp::OnFileOpen() {
    const QStringList paths = chooseFiles_(mainFrame_.get(), "Open", OpenFilters(), false);
    if (!paths.isEmpty()) {
        OpenDocumentFile(paths.front());
    }
}

// Serves the MPEG-4 command as well: the kind is chosen for each file, so one selection may mix
// kinds.
void CTavelinApp::OnOpenSequence() {
    const QStringList paths = chooseFiles_(mainFrame_.get(), "Open", OpenSequenceFilters(), true);
    for (const QString& path : paths) {
        OpenDocumentFile(path);
    }
}

void CTavelinApp::OnOpenRecentFile(int index) {
    const QStringList& entries = recentFiles_.entries();
    if (index < 0 || index >= entries.size()) {
        return;
    }
    // A copy, since a successful open changes the list that entries refers to.
    const QString path = entries[index];
    // A file that exists but was refused keeps its entry; only a missing one is removed.
    if (OpenDocumentFile(path) == nullptr && !QFileInfo::exists(path)) {
        recentFiles_.Remove(static_cast<int>(entries.indexOf(path)));
        emit RecentFilesChanged();
    }
}

void CTavelinApp::OnAppAbout() {
    CAboutDlg about(mainFrame_.get());
    RunModal(about);
}

void CTavelinApp::OnAppExit() {
    // Works on a copy, because closing a document can erase its entry from open_.
    for (const OpenDocument& open : std::vector<OpenDocument>(open_)) {
        CloseDocument(open.document);
    }
    // The frame's closeEvent may put this off until a running job has ended.
    mainFrame_->close();
}

void CTavelinApp::OnMultiMediaProcessing() {
    for (const auto& kind : kinds_) {
        if (kind->GetDocString(DocumentKind::kDocName) == kProcessingDocName) {
            OpenNewDocument(*kind);
            return;
        }
    }
    messages_.ShowMessage("MultiMedia Processing Template not found");
}

// Last stop of the frame's RouteCommand: with execute false, the answer decides whether the action
// is enabled.
bool CTavelinApp::OnCommand(int command, bool execute) {
    static constexpr CommandHandler<CTavelinApp> kHandlers[] = {
        {Command::kAppAbout, &CTavelinApp::OnAppAbout},
        {Command::kOpenSequence, &CTavelinApp::OnOpenSequence},
        {Command::kOpenMpeg4Stream, &CTavelinApp::OnOpenSequence},
        {Command::kMultiMediaProcessing, &CTavelinApp::OnMultiMediaProcessing},
        {Command::kFileNew, &CTavelinApp::OnFileNew},
        {Command::kFileOpen, &CTavelinApp::OnFileOpen},
        {Command::kAppExit, &CTavelinApp::OnAppExit},
    };
    return DispatchCommand<CTavelinApp>(*this, kHandlers, command, execute);
}

QStringList CTavelinApp::OpenSequenceFilters() const {
    QStringList patterns;
    for (const auto& kind : kinds_) {
        patterns << Pattern(*kind);
    }
    patterns << kY4mPattern;
    // With the kinds registered above this reads "Sequence Files (*.yuv *.mmp *.mp4 *.y4m)"; being
    // first, it is the filter that the dialog preselects.
    QStringList filters{QString("Sequence Files (%1)").arg(patterns.join(' '))};
    for (const auto& kind : kinds_) {
        filters << kind->GetDocString(DocumentKind::kFilterName);
    }
    filters << kY4mFilesFilter << kAllFilesFilter;
    return filters;
}

// There is no combined filter here, so the first kind's own filter is the one preselected.
QStringList CTavelinApp::OpenFilters() const {
    QStringList filters;
    for (const auto& kind : kinds_) {
        filters << kind->GetDocString(DocumentKind::kFilterName);
    }
    filters << kY4mFilesFilter << kAllFilesFilter;
    return filters;
}
