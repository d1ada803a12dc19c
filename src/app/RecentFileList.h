#pragma once

#include <QStringList>

class ProfileStore;

// The most recently opened files, newest first, kept in the profile so that they survive
// restarts.
class RecentFileList {
public:
    static constexpr int kSize = 10;
    static constexpr const char* kSection = "Recent File List";

    explicit RecentFileList(ProfileStore& profile);

    void ReadList();
    // Puts the path first, dropping an older entry of it and the entry beyond the tenth.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& entries() const { return entries_; }

private:
    void WriteList();

    ProfileStore& profile_;
    QStringList entries_;
};
