/*
 * Keeps the list in memory and rewrites its whole profile section after each change.
 */
#include "app/RecentFileList.h"

#include "settings/ProfileStore.h"

namespace {

std::string EntryKey(int index) {
    // Keys count from one: index 0 is "File1", index 9 "File10".
    return "File" + std::to_string(index + 1);
}

}  // namespace

RecentFileList::RecentFileList(ProfileStore& profile) : profile_(profile) {}

void RecentFileList::ReadList() {
    entries_.clear();
    for (int index = 0; index < kSize; ++index) {
        const std::string path = profile_.GetProfileString(kSection, EntryKey(index), "");
        // Empty slots are skipped, so a gap in the profile closes up on reading.
        if (!path.empty()) {
            entries_.append(QString::fromStdString(path));
        }
    }
}

void RecentFileList::Add(const QString& path) {
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > kSize) {
        entries_.removeLast();
    }
    WriteList();
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= entries_.size()) {
        return;
    }
    entries_.removeAt(index);
    WriteList();
}

void RecentFileList::WriteList() {
    for (int index = 0; index < kSize; ++index) {
        // Slots past the end are written empty; otherwise a shortened list would leave old paths
        // behind for ReadList.
        const QString path = index < entries_.size() ? entries_[index] : QString();
        profile_.WriteProfileString(kSection, EntryKey(index), path.toStdString());
    }
}
