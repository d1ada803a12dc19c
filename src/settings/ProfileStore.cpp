#include "settings/ProfileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Far beyond the few hundred values a profile holds; a larger file was not written by us.
constexpr qint64 kLargestProfile = qint64{16} << 20;

// What reading the profile's path found: nothing there, something that cannot serve as a
// profile (with what is wrong, as "is a folder"), or the bytes of a regular file.
struct ProfileFile {
    enum class State { Missing, Unusable, Read };
    State state = State::Missing;
    QString problem;
    QByteArray bytes;
};

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

ProfileFile Unusable(QString problem) {
    return {ProfileFile::State::Unusable, std::move(problem), {}};
}

ProfileFile ReadProfileFile(const std::string& path) {
    // Only a regular file is opened: opening a device or a pipe can wait or have effects.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? ProfileFile{} : Unusable("cannot be read: " + SystemReason(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return Unusable("is a folder");
    }
    if (!S_ISREG(info.st_mode)) {
        return Unusable("is not a regular file");
    }
    // Not blocking, and checked again once open, in case a pipe took the file's place.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? ProfileFile{} : Unusable("cannot be read: " + SystemReason(errno));
    }
    ProfileFile file{ProfileFile::State::Read, {}, {}};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        file = Unusable("is not a regular file");
    }
    char chunk[65536];
    while (file.state == ProfileFile::State::Read && file.bytes.size() <= kLargestProfile) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file = Unusable("cannot be read: " + SystemReason(errno));
        } else if (got == 0) {
            break;
        } else {
            file.bytes.append(chunk, static_cast<qsizetype>(got));
        }
    }
    ::close(descriptor);
    return file;
}

// Why the bytes of a regular file are no profile, or nothing when they are one. An empty
// file is one without values.
std::optional<QString> DamageOf(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    if (bytes.size() > kLargestProfile) {
        return QString("it is larger than %1 bytes").arg(kLargestProfile);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return QString("%1 at byte %2").arg(error.errorString()).arg(error.offset);
    }
    if (!IsWellFormed(document)) {
        return QString("it is no %1 file").arg(kFormatName);
    }
    return std::nullopt;
}

QJsonObject SectionsOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object().value(kSectionsKey).toObject();
}

}  // namespace

ProfileStore::ProfileStore(std::string filePath, Use use)
    : filePath_(std::move(filePath)), use_(use) {}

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

bool ProfileStore::LoadFromDisk() const {
    const QString path = QString::fromStdString(filePath_);
    sections_ = QJsonObject();
    loaded_.reset();
    const ProfileFile file = ReadProfileFile(filePath_);
    if (file.state == ProfileFile::State::Missing) {
        return true;
    }
    if (file.state == ProfileFile::State::Unusable) {
        Notify(QString("The settings file %1 %2; Tavelin starts with default settings and "
                       "leaves it as it is.")
                   .arg(path, file.problem));
        loaded_ = StampOf(filePath_);
        return false;
    }
    if (const auto damage = DamageOf(file.bytes)) {
        if (use_ == Use::ReadOnly) {
            Notify(QString("The settings file %1 is damaged (%2); Tavelin starts with default "
                           "settings and leaves it as it is.")
                       .arg(path, *damage));
            loaded_ = StampOf(filePath_);
            return false;
        }
        if (!SetAside(*damage)) {
            loaded_ = StampOf(filePath_);
            return false;
        }
        return true;
    }
    sections_ = SectionsOf(file.bytes);
    loaded_ = StampOf(filePath_);
    return true;
}

bool ProfileStore::SetAside(const QString& damage) const {
    // Keep the damaged file for the user instead of overwriting it.
    const QString path = QString::fromStdString(filePath_);
    QString aside = path + ".damaged";
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = QString("%1.damaged-%2").arg(path).arg(n);
    }
    if (std::rename(filePath_.c_str(), QFile::encodeName(aside).constData()) != 0) {
        // Left where it is, it must not be written over either.
        Notify(QString("The settings file %1 is damaged (%2) and could not be kept as %3: %4; "
                       "Tavelin starts with default settings and leaves it as it is.")
                   .arg(path, damage, aside, SystemReason(errno)));
        return false;
    }
    Notify(QString("The settings file %1 is damaged and was kept as %2; "
                   "Tavelin starts with default settings.")
               .arg(path, aside));
    return true;
}

void ProfileStore::Notify(const QString& text) const {
    // Every read looks at the file again; the same trouble is said once.
    if (text.toStdString() != lastNotice_) {
        lastNotice_ = text.toStdString();
        notice_ = lastNotice_;
    }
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
    if (use_ == Use::ReadOnly) {
        return false;
    }
    const QString path = QString::fromStdString(filePath_);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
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
    const QString sectionName = FindName(sections_, sectionText).value_or(sectionText);
    QJsonObject values = sections_.value(sectionName).toObject();
    const QString keyText = ToQString(key);
    values.insert(FindName(values, keyText).value_or(keyText), value);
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
    if (!file.commit()) {
        return false;
    }
    sections_ = updated;
    loaded_ = StampOf(filePath_);
    return true;
}

std::optional<std::string> ProfileStore::Refusal() const {
    const ProfileFile file = ReadProfileFile(filePath_);
    const QString path = QString::fromStdString(filePath_);
    if (file.state == ProfileFile::State::Unusable) {
        return QString("the profile %1 %2").arg(path, file.problem).toStdString();
    }
    if (use_ == Use::ReadOnly && file.state == ProfileFile::State::Read) {
        if (const auto damage = DamageOf(file.bytes)) {
            return QString("the profile %1 is damaged: %2").arg(path, *damage).toStdString();
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileStore::TakeNotice() {
    // Looks at the file first, so damage is reported even if nothing has been read yet.
    Refresh();
    auto notice = std::move(notice_);
    // A moved-from optional still holds a value; the reset is what makes the notice appear once.
    notice_.reset();
    return notice;
}
