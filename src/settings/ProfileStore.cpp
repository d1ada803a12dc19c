/*
 * Keeps settings in a JSON file and holds a copy of its sections in memory. A read goes through
 * Refresh, which parses the file again only when its stamp differs from the remembered one, and
 * then through Lookup. A write takes the lock, reloads, changes one value and commits the whole
 * file. sections_ and loaded_ belong together: the stamp describes the file the sections came
 * from, and an empty stamp goes with empty sections.
 */
#include "settings/ProfileStore.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kCompany = "Local AppWizard-Generated Applications";
constexpr const char* kApplication = "Tavelin";
constexpr const char* kFormatKey = "format";
constexpr const char* kFormatName = "Tavelin profile 1";
constexpr const char* kSectionsKey = "sections";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The stored spelling of a name, found without regard to letter case.
std::optional<QString> FindName(const QJsonObject& object, const QString& name) {
    // Keys of a QJsonObject are case-sensitive, so a plain value() call would miss "sequence opt"
    // where "SEQUENCE OPT" is stored. If two keys differ only in case, the first one met wins.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    return std::nullopt;
}

// Empty means that the section or key is missing. A stored null is not empty: it comes back as a
// value, and the callers' kind checks turn it down.
std::optional<QJsonValue> Lookup(const QJsonObject& sections, std::string_view section,
                                 std::string_view key) {
    const auto sectionName = FindName(sections, ToQString(section));
    if (!sectionName) {
        return std::nullopt;
    }
    const QJsonObject values = sections.value(*sectionName).toObject();
    const auto keyName = FindName(values, ToQString(key));
    if (!keyName) {
        return std::nullopt;
    }
    return values.value(*keyName);
}

// JSON has one number type, read here as a double. 3.0 counts as an integer; 3.5 and 2147483648 do
// not. The range test also keeps the cast in GetProfileInt defined.
bool IsInteger(const QJsonValue& value) {
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    return std::floor(number) == number && number >= std::numeric_limits<int32_t>::min() &&
           number <= std::numeric_limits<int32_t>::max();
}

// A profile is an object with our format name and an object of sections, each an object
// of values; anything else is damage. A value of another kind than integer or text (a
// fraction, a boolean, null...) is not: a read of it answers the caller's default, and
// setting the whole file aside for it would lose every other value.
bool IsWellFormed(const QJsonDocument& document) {
    if (!document.isObject()) {
        return false;
    }
    const QJsonObject root = document.object();
    // toString gives an empty text for a missing or non-text format, so "{}" fails here too.
    if (root.value(kFormatKey).toString() != kFormatName || !root.value(kSectionsKey).isObject()) {
        return false;
    }
    const QJsonObject sections = root.value(kSectionsKey).toObject();
    for (auto section = sections.begin(); section != sections.end(); ++section) {
        if (!section.value().isObject()) {
            return false;
        }
    }
    return true;
}

}  // namespace

ProfileStore::ProfileStore(std::string filePath) : filePath_(std::move(filePath)) {}

std::string ProfileStore::DefaultPath() {
    const char* named = std::getenv("TAVELIN_PROFILE");
    // A variable set to nothing counts as not set.
    if (named != nullptr && *named != '\0') {
        return named;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder)
        .filePath(QString("%1/%2/profile.json").arg(kCompany, kApplication))
        .toStdString();
}

// Size and time are compared besides the inode, because an editor may rewrite the file in place
// and keep its inode. Any failure of stat reads as "no file".
std::optional<ProfileStore::FileStamp> ProfileStore::StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<uint64_t>(info.st_ino),
                     int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
                     static_cast<int64_t>(info.st_size)};
}

void ProfileStore::Refresh() const {
    const auto stamp = StampOf(filePath_);
    if (!stamp) {
        // Without a file the old values must go, so that reads fall back to the callers' defaults.
        sections_ = QJsonObject();
        loaded_.reset();
        return;
    }
    // An empty loaded_ differs from every stamp, so the first read, and a read after a failed
    // load, goes to the disk.
    if (stamp != loaded_) {
        LoadFromDisk();
    }
}

// False only when the file exists but cannot be opened. Write must then stop, or it would replace
// unread settings with a file holding a single value. A missing or damaged file gives true with
// empty sections.
bool ProfileStore::LoadFromDisk() const {
    const QString path = QString::fromStdString(filePath_);
    QFile file(path);
    sections_ = QJsonObject();
    loaded_.reset();
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !IsWellFormed(document)) {
        // Keep the damaged file for the user instead of overwriting it.
        QString aside = path + ".damaged";
        // Earlier kept files stay: the names tried are ".damaged", ".damaged-2", ".damaged-3" and
        // so on until one is free.
        for (int n = 2; QFileInfo::exists(aside); ++n) {
            aside = QString("%1.damaged-%2").arg(path).arg(n);
        }
        QFile::rename(path, aside);
        // A notice not yet taken is kept, so the user hears of the first damage.
        if (!notice_) {
            notice_ = QString(
                          "The settings file %1 is damaged and was kept as %2; "
                          "Tavelin starts with default settings.")
                          .arg(path, aside)
                          .toStdString();
        }
        return true;
    }
    sections_ = document.object().value(kSectionsKey).toObject();
    loaded_ = StampOf(filePath_);
    return true;
}

int32_t ProfileStore::GetProfileInt(std::string_view section, std::string_view key,
                                    int32_t defaultValue) const {
    Refresh();
    const auto value = Lookup(sections_, section, key);
    if (!value || !IsInteger(*value)) {
        return defaultValue;
    }
    return static_cast<int32_t>(value->toDouble());
}

std::string ProfileStore::GetProfileString(std::string_view section, std::string_view key,
                                           std::string_view defaultValue) const {
    Refresh();
    const auto value = Lookup(sections_, section, key);
    // A stored number is not turned into text; it answers the default.
    if (!value || !value->isString()) {
        return std::string(defaultValue);
    }
    return value->toString().toStdString();
}

bool ProfileStore::WriteProfileInt(std::string_view section, std::string_view key, int32_t value) {
    return Write(section, key, QJsonValue(static_cast<double>(value)));
}

bool ProfileStore::WriteProfileString(std::string_view section, std::string_view key,
                                      std::string_view value) {
    return Write(section, key, QJsonValue(ToQString(value)));
}

bool ProfileStore::Write(std::string_view section, std::string_view key, const QJsonValue& value) {
    const QString path = QString::fromStdString(filePath_);
    const QFileInfo info(path);
    // The folder must exist before the lock, whose file lies in it.
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    // The lock is a file of its own because commit replaces the profile. It waits up to 5 seconds,
    // treats a lock older than 10 seconds as stale, and is released on every return. Reads need no
    // lock, since they find either the old file or the new one whole.
    QLockFile lock(path + ".lock");
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        return false;
    }
    // Start from what is on disk now, so that another instance's writes are kept.
    if (!LoadFromDisk()) {
        return false;
    }
    const QString sectionText = ToQString(section);
    // An existing section or key keeps its stored spelling; otherwise a second entry differing
    // only in case would appear.
    const QString sectionName = FindName(sections_, sectionText).value_or(sectionText);
    QJsonObject values = sections_.value(sectionName).toObject();
    const QString keyText = ToQString(key);
    values.insert(FindName(values, keyText).value_or(keyText), value);
    // The change is made in a copy, so that sections_ still matches the disk if opening or
    // committing fails.
    QJsonObject updated = sections_;
    updated.insert(sectionName, values);

    QJsonObject root;
    root.insert(kFormatKey, kFormatName);
    root.insert(kSectionsKey, updated);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // commit also fails after an earlier write error, so this one test covers both. Until it
    // succeeds the old file stays in place.
    if (!file.commit()) {
        return false;
    }
    sections_ = updated;
    // With the new stamp remembered, the next Refresh does not parse our own write again.
    loaded_ = StampOf(filePath_);
    return true;
}

std::optional<std::string> ProfileStore::TakeNotice() {
    // Looks at the file first, so damage is reported even if nothing has been read yet.
    Refresh();
    auto notice = std::move(notice_);
    // A moved-from optional still holds a value; the reset is what makes the notice appear once.
    notice_.reset();
    return notice;
}
