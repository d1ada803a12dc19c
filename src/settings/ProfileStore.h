#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Per-user configuration: integer and text values addressed by (section, key), both
// case-insensitive. Every read asks the store again, so a value written by one reader (or
// by another running instance) is seen by the next read. Defaults belong to the callers.
//
// The values live in one human-readable JSON file that keeps the two kinds apart; a value
// of another kind, put there by hand, answers the caller's default and is kept. Writes
// replace the file atomically under a lock, re-reading it first, so two instances never
// tear it or lose each other's values.
//
// Only a regular file is ever read, written or set aside: a folder, a device or a pipe
// named as the profile gives defaults, is never written, and is said by TakeNotice.
class ProfileStore {
public:
    // A store that only reads never writes its file, nor sets it aside when it is damaged.
    enum class Use { ReadWrite, ReadOnly };

    explicit ProfileStore(std::string filePath, Use use = Use::ReadWrite);

    // The file named by TAVELIN_PROFILE, or the per-user one under the application's
    // company and name in the XDG configuration folder.
    static std::string DefaultPath();

    int32_t GetProfileInt(std::string_view section, std::string_view key,
                          int32_t defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;
    bool WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    // Said once: the file was damaged, was kept aside, and defaults are in force.
    std::optional<std::string> TakeNotice();

    // Why the file cannot serve as this store's profile: it is no regular file, it cannot
    // be read, or, for a store that only reads, it is damaged. Nothing when it can, a
    // missing file included: it holds no value yet.
    std::optional<std::string> Refusal() const;

    const std::string& filePath() const { return filePath_; }

private:
    void Refresh() const;
    bool LoadFromDisk() const;
    // Moves a damaged file aside; false when it had to stay.
    bool SetAside(const QString& damage) const;
    void Notify(const QString& text) const;
    bool Write(std::string_view section, std::string_view key, const QJsonValue& value);

    std::string filePath_;
    Use use_;
    mutable QJsonObject sections_;
    // Identity of the file last read: every atomic replacement gives it a new inode.
    struct FileStamp {
        uint64_t inode = 0;
        int64_t modifiedNs = -1;
        int64_t size = -1;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static std::optional<FileStamp> StampOf(const std::string& path);
    mutable std::optional<FileStamp> loaded_;
    mutable std::optional<std::string> notice_;
    mutable std::string lastNotice_;
};
