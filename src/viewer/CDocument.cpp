/*
 * Keeps a document's path, title and list of views, and signals changes to them. Views are listed,
 * not deleted here; removing the last one emits LastViewClosed.
 */
#include "viewer/CDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

#include "workbench/UserMessages.h"

CDocument::CDocument(QObject* parent) : QObject(parent) {}

CDocument::~CDocument() = default;

bool CDocument::OnCommand(int, bool) {
    return false;
}

void CDocument::SetTitle(const QString& title) {
    title_ = title;
    emit ViewsChanged();
}

void CDocument::AddView(QWidget* view) {
    views_.push_back(view);
    emit ViewsChanged();
}

void CDocument::RemoveView(QWidget* view) {
    // An unlisted view is ignored without a signal, so removing one twice cannot announce the last
    // closing again.
    const auto found = std::find(views_.begin(), views_.end(), view);
    if (found == views_.end()) {
        return;
    }
    views_.erase(found);
    emit ViewsChanged();
    // Comes last, since a receiver may let go of the document in answer.
    if (views_.empty()) {
        emit LastViewClosed(this);
    }
}

void CDocument::UpdateAllViews() {
    for (QWidget* view : views_) {
        view->update();
    }
    emit AllViewsUpdated();
}

bool CDocument::RecordPath(const QString& path, IUserMessages& messages) {
    const QFileInfo info(path);
    if (!info.exists()) {
        messages.ShowMessage(
            QString("%1\nCannot find this file.\nPlease verify that the correct path and file "
                    "name are given.")
                .arg(path)
                .toStdString());
        return false;
    }
    QFile probe(path);
    if (info.isDir() || !probe.open(QIODevice::ReadOnly)) {
        messages.ShowMessage(
            QString("%1\nThis file could not be opened for reading.").arg(path).toStdString());
        return false;
    }
    // Set before the title, because SetTitle emits ViewsChanged and receivers should find the new
    // path.
    pathName_ = info.absoluteFilePath();
    SetTitle(info.fileName());
    return true;
}
