/*
 * Exercises the profile store against real files: what it answers for values it lacks, how writes
 * from several instances and processes combine, and what happens to a file it cannot use. The
 * fixture gives each test a folder of its own and the path of a profile that does not exist yet,
 * and tests prepare or inspect that file behind the store's back. After a read, TakeNotice hands
 * over a message once, while Refusal says why a path cannot be used; writes to a refused path
 * fail. The last test changes the process environment and restores it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "settings/ProfileStore.h"

namespace {

class ProfileStoreTest : public testing::Test {
protected:
    std::string Path() const { return dir_.filePath("profile.json").toStdString(); }
    QByteArray FileBytes() const {
        QFile file(QString::fromStdString(Path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole file, since WriteOnly truncates. A failed ASSERT leaves only this helper;
    // the test that called it goes on.
    void WriteBytes(const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
};

TEST_F(ProfileStoreTest, AbsentValuesAnswerTheCallersDefault) {
    ProfileStore store(Path());
    EXPECT_EQ(store.GetProfileInt("XVID Advance Opt", "MAX FRAMES DEC", 89), 89);
    // The same key with another default: the 89 answered before must not have been stored.
    EXPECT_EQ(store.GetProfileInt("XVID Advance Opt", "MAX FRAMES DEC", 9999), 9999);
    EXPECT_EQ(store.GetProfileString("XVID Advance Opt", "SINGLE PASS BR0", "90000"), "90000");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path())));
}

TEST_F(ProfileStoreTest, ValuesPersistAcrossInstancesWithCaseInsensitiveNames) {
    {
        ProfileStore store(Path());
        EXPECT_TRUE(store.WriteProfileInt("XVID Advance Opt", "SHOW INPUT", 1));
        // The smallest int, spelled this way because 2147483648 does not fit an int and would give
        // the literal a wider type.
        EXPECT_TRUE(store.WriteProfileInt("XVID Advance Opt", "NEGATIVE", -2147483647 - 1));
        EXPECT_TRUE(store.WriteProfileString("XVID Advance Opt", "GOP STRUCT FORMAT3", "IbbP ü"));
        EXPECT_TRUE(store.WriteProfileString("Kestrova", "Dst File", ""));
    }
    ProfileStore store(Path());
    EXPECT_EQ(store.GetProfileInt("xvid advance opt", "show input", 0), 1);
    EXPECT_EQ(store.GetProfileInt("XVID Advance Opt", "NEGATIVE", 0), -2147483647 - 1);
    EXPECT_EQ(store.GetProfileString("XVID ADVANCE OPT", "gop struct format3", ""), "IbbP ü");
    // An empty string is a stored value, so it is answered instead of the caller's default.
    EXPECT_EQ(store.GetProfileString("kestrova", "DST FILE", "x"), "");

    // A write under another spelling replaces the value instead of adding a second one.
    store.WriteProfileInt("xvid advance opt", "Show Input", 0);
    EXPECT_EQ(store.GetProfileInt("XVID Advance Opt", "SHOW INPUT", 7), 0);
    EXPECT_EQ(FileBytes().count("SHOW INPUT") + FileBytes().count("Show Input"), 1);
}

TEST_F(ProfileStoreTest, TheTwoKindsStayApart) {
    ProfileStore store(Path());
    store.WriteProfileInt("S", "number", 5);
    store.WriteProfileString("S", "text", "5");
    EXPECT_EQ(store.GetProfileInt("S", "number", -1), 5);
    // Neither kind is converted: the number 5 is no text, and the text "5" is no number.
    EXPECT_EQ(store.GetProfileString("S", "number", "default"), "default");
    EXPECT_EQ(store.GetProfileInt("S", "text", -1), -1);
    EXPECT_EQ(store.GetProfileString("S", "text", "default"), "5");
    // Writing the other kind replaces the value.
    store.WriteProfileString("S", "number", "six");
    EXPECT_EQ(store.GetProfileInt("S", "number", -1), -1);
}

TEST_F(ProfileStoreTest, EveryReadSeesWritesOfAnotherInstance) {
    ProfileStore first(Path());
    ProfileStore second(Path());
    first.WriteProfileInt("S", "a", 1);
    EXPECT_EQ(second.GetProfileInt("S", "a", 0), 1);
    second.WriteProfileInt("S", "b", 2);
    // This instance last wrote before b existed. Saving what it knew then would drop b, so a write
    // has to start from the file's present contents.
    first.WriteProfileInt("S", "c", 3);
    // Neither instance's write lost the other's value.
    ProfileStore third(Path());
    EXPECT_EQ(third.GetProfileInt("S", "a", 0), 1);
    EXPECT_EQ(third.GetProfileInt("S", "b", 0), 2);
    EXPECT_EQ(third.GetProfileInt("S", "c", 0), 3);
}

TEST_F(ProfileStoreTest, ConcurrentProcessesLoseNoWrite) {
    // Several processes write distinct keys at the same time through the store.
    const QString self = PROFILE_WRITER_PATH;
    // All four are started before the first wait, so that their writes can overlap; each gets the
    // profile path, its number and a count of 25.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < 4; ++w) {
        auto process = std::make_unique<QProcess>();
        process->start(self, {QString::fromStdString(Path()), QString::number(w), "25"});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers) {
        ASSERT_TRUE(process->waitForFinished(60000));
        ASSERT_EQ(process->exitCode(), 0);
    }
    ProfileStore store(Path());
    // 100 keys in all, w0-k0 to w3-k24, each holding its k. A writer that saved over another's
    // change would leave a key answering -1.
    for (int w = 0; w < 4; ++w) {
        for (int k = 0; k < 25; ++k) {
            EXPECT_EQ(
                store.GetProfileInt("Race", QString("w%1-k%2").arg(w).arg(k).toStdString(), -1), k);
        }
    }
}

TEST_F(ProfileStoreTest, ADamagedFileIsKeptAsideAndSaidOnce) {
    const QByteArray damaged = "{ this is not a profile";
    WriteBytes(damaged);
    ProfileStore store(Path());
    // Reading is what finds the damage and moves the file aside; the notice is then handed over
    // once and cleared.
    EXPECT_EQ(store.GetProfileInt("S", "a", 42), 42);
    const auto notice = store.TakeNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find("damaged"), std::string::npos);
    EXPECT_FALSE(store.TakeNotice().has_value());

    QFile aside(QString::fromStdString(Path()) + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);

    // Later writes start a fresh file and never touch the kept one.
    store.WriteProfileInt("S", "a", 1);
    EXPECT_EQ(ProfileStore(Path()).GetProfileInt("S", "a", 0), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path()) + ".damaged"));
}

// Every kind of thing a profile path can name. Only a damaged regular file is ever moved
// aside; nothing else is opened for writing, moved or replaced.
TEST_F(ProfileStoreTest, OnlyADamagedRegularFileIsEverSetAside) {
    const QString folder = dir_.path();
    const QByteArray valid = R"({"format": "Tavelin profile 1", "sections": {"S": {"a": 5}}})";
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("regular.json", valid);
    write("empty.json", "");
    write("damaged.json", "{ not a profile");
    write("locked.json", valid);
    ASSERT_TRUE(QFile::setPermissions(folder + "/locked.json", QFileDevice::Permissions()));
    ASSERT_TRUE(QDir(folder).mkdir("folder"));
    // An ordinary open of a pipe for reading waits for a writer, and none ever comes, so the store
    // must find out what the path names before such an open or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    // A device of our own: the link is what the store would move or replace.
    ASSERT_TRUE(QFile::link("/dev/null", folder + "/device.json"));
    // A privileged user reads the file anyway: then there is nothing to refuse.
    const bool lockedIsReadable = QFile(folder + "/locked.json").open(QIODevice::ReadOnly);

    // An empty file counts as an empty profile: the default is answered, nothing is reported and
    // it stays in place. A damaged one is usable too, since a fresh file can be written once it is
    // set aside.
    const struct {
        const char* name;
        int32_t value;        // what a read answers, 9 the default
        const char* problem;  // what the notice and the refusal say; none when usable
        bool setAside;
    } cases[] = {
        {"regular.json", 5, nullptr, false},
        {"empty.json", 9, nullptr, false},
        {"damaged.json", 9, nullptr, true},
        {"folder", 9, "is a folder", false},
        {"pipe", 9, "is not a regular file", false},
        {"device.json", 9, "is not a regular file", false},
        {"locked.json", 9, "cannot be read", false},
    };
    for (const auto& c : cases) {
        if (QString(c.name) == "locked.json" && lockedIsReadable) {
            continue;
        }
        const QString path = folder + "/" + c.name;
        const QFileInfo before(path);
        ProfileStore store(path.toStdString());
        EXPECT_EQ(store.GetProfileInt("S", "a", 9), c.value) << c.name;
        const auto notice = store.TakeNotice();
        // Asked after the read, when damaged.json is already set aside, so that case has a notice
        // but no refusal.
        const auto refusal = store.Refusal();
        if (c.problem != nullptr) {
            ASSERT_TRUE(notice.has_value()) << c.name;
            EXPECT_NE(notice->find(path.toStdString() + " " + c.problem), std::string::npos)
                << *notice;
            ASSERT_TRUE(refusal.has_value()) << c.name;
            EXPECT_EQ(*refusal, "the profile " + path.toStdString() + " " + c.problem) << *refusal;
            // Said once, however often it is read.
            EXPECT_EQ(store.GetProfileInt("S", "a", 9), 9) << c.name;
            EXPECT_FALSE(store.TakeNotice().has_value()) << c.name;
        } else {
            EXPECT_EQ(notice.has_value(), c.setAside) << c.name;
            EXPECT_FALSE(refusal.has_value()) << *refusal;
        }
        EXPECT_EQ(store.WriteProfileInt("S", "b", 1), c.problem == nullptr) << c.name;
        EXPECT_EQ(QFileInfo::exists(path + ".damaged"), c.setAside) << c.name;
        const QFileInfo after(path);
        // A store that saved by renaming a new file over the path would turn the link into a
        // regular file.
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.name;
        EXPECT_EQ(after.isDir(), before.isDir()) << c.name;
    }
    EXPECT_EQ(ProfileStore((folder + "/empty.json").toStdString()).GetProfileInt("S", "b", 0), 1);
    EXPECT_TRUE(QDir(folder + "/folder").isEmpty());
    EXPECT_EQ(QFileInfo(folder + "/device.json").symLinkTarget(), "/dev/null");
}

TEST_F(ProfileStoreTest, ADamagedFileThatCannotBeSetAsideOrOnlyIsReadIsLeftAsItIs) {
    const QByteArray damaged = "{ not a profile";
    // So long a name that the name it would be kept under is longer than a name can be.
    const QString longName = dir_.filePath(QString(250, 'p'));
    // 250 characters plus the 8 of ".damaged" make 258, over the 255 that common file systems
    // allow for a name, so the first case can open the file but not move it. The second could be
    // moved, but its store was opened only to read.
    const struct {
        QString path;
        ProfileStore::Use use;
        const char* says;
    } cases[] = {
        {longName, ProfileStore::Use::ReadWrite, "could not be kept as"},
        {QString::fromStdString(Path()), ProfileStore::Use::ReadOnly, "is damaged ("},
    };
    for (const auto& c : cases) {
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        ProfileStore store(c.path.toStdString(), c.use);
        EXPECT_EQ(store.GetProfileInt("S", "a", 9), 9) << c.says;
        const auto notice = store.TakeNotice();
        ASSERT_TRUE(notice.has_value()) << c.says;
        EXPECT_NE(notice->find(c.says), std::string::npos) << *notice;
        EXPECT_EQ(notice->find("was kept as"), std::string::npos) << *notice;
        // With the damaged file still in its place, a write would destroy its contents, so it has
        // to fail.
        EXPECT_FALSE(store.WriteProfileInt("S", "a", 1)) << c.says;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), damaged) << c.says;
        file.close();
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << c.says;
        // The next case counts files in the same folder and has to start from none.
        file.remove();
    }
    // Only a store that only reads refuses a damaged file; the other sets it aside.
    QFile file(QString::fromStdString(Path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    // Refusal is asked without a read or a notice before it, so it has to examine the file itself.
    EXPECT_NE(ProfileStore(Path(), ProfileStore::Use::ReadOnly)
                  .Refusal()
                  .value_or("")
                  .find("the profile " + Path() + " is damaged: "),
              std::string::npos);
    EXPECT_FALSE(ProfileStore(Path()).Refusal().has_value());
}

TEST_F(ProfileStoreTest, WrongShapesCountAsDamage) {
    // All of these parse as JSON, so it is the structure that must be checked: the outermost
    // value, the format text, and sections as an object whose members are objects.
    const QByteArray shapes[] = {
        R"([1, 2])",
        R"({"format": "something else", "sections": {}})",
        R"({"format": "Tavelin profile 1", "sections": {"S": 3}})",
        R"({"format": "Tavelin profile 1", "sections": [{"S": {"a": 1}}]})",
        R"({"format": "Tavelin profile 1"})",
    };
    for (const QByteArray& bytes : shapes) {
        WriteBytes(bytes);
        QFile::remove(QString::fromStdString(Path()) + ".damaged");
        ProfileStore store(Path());
        EXPECT_EQ(store.GetProfileInt("S", "a", 9), 9) << bytes.constData();
        EXPECT_TRUE(store.TakeNotice().has_value()) << bytes.constData();
    }
}

TEST_F(ProfileStoreTest, AValueOfAnotherKindAnswersTheDefaultAndIsKept) {
    // The numbers fail for different reasons: 1.5 is not whole, while 3000000000 and -1e300 lie
    // outside the 32-bit range, which ends at 2147483647. None may be rounded or clamped into an
    // answer.
    const char* oddValues[] = {"1.5", "true",        "false",      "null",
                               "[1]", R"({"x": 1})", "3000000000", "-1e300"};
    const QString path = QString::fromStdString(Path());
    for (const char* odd : oddValues) {
        const QByteArray bytes = QByteArray(R"({"format": "Tavelin profile 1", "sections": {)") +
                                 R"("S": {"odd": )" + odd + R"(, "n": 7, "t": "text"}}})";
        WriteBytes(bytes);
        ProfileStore store(path.toStdString());
        EXPECT_EQ(store.GetProfileInt("S", "odd", 9), 9) << odd;
        EXPECT_EQ(store.GetProfileString("S", "odd", "default"), "default") << odd;
        EXPECT_EQ(store.GetProfileInt("S", "n", 0), 7) << odd;
        EXPECT_EQ(store.GetProfileString("S", "t", ""), "text") << odd;
        EXPECT_FALSE(store.TakeNotice().has_value()) << odd;
        EXPECT_FALSE(QFile::exists(path + ".damaged")) << odd;
        // Byte for byte the same: reading does not rewrite the file, not even to change its
        // layout.
        EXPECT_EQ(FileBytes(), bytes) << odd;

        // A write elsewhere keeps the odd value as it was, and every other one.
        ASSERT_TRUE(store.WriteProfileInt("T", "new", 5)) << odd;
        // Values are compared after parsing because a write may lay out the JSON differently.
        const QJsonObject section = QJsonDocument::fromJson(FileBytes())
                                        .object()
                                        .value("sections")
                                        .toObject()
                                        .value("S")
                                        .toObject();
        // The expected value goes through the same parser, so lists and objects compare by
        // content. A key lost in the write would give an undefined value, which differs from null.
        EXPECT_EQ(
            section.value("odd"),
            QJsonDocument::fromJson(QByteArray(R"({"odd": )") + odd + "}").object().value("odd"))
            << odd;
        ProfileStore reread(path.toStdString());
        EXPECT_EQ(reread.GetProfileInt("T", "new", 0), 5) << odd;
        EXPECT_EQ(reread.GetProfileInt("S", "n", 0), 7) << odd;
        EXPECT_EQ(reread.GetProfileString("S", "t", ""), "text") << odd;
    }
}

TEST(ProfileStoreDefaultPath, TheEnvironmentNamesTheFile) {
    const char* previous = std::getenv("TAVELIN_PROFILE");
    // Copied at once, since setenv and unsetenv can invalidate the pointer getenv returned. Later
    // only whether it was null is asked.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TAVELIN_PROFILE", "/tmp/some/profile.json", 1);
    EXPECT_EQ(ProfileStore::DefaultPath(), "/tmp/some/profile.json");
    ::unsetenv("TAVELIN_PROFILE");
    const std::string perUser = ProfileStore::DefaultPath();
    EXPECT_NE(perUser.find("Local AppWizard-Generated Applications/Tavelin/"), std::string::npos);
    // A variable that was unset before stays unset; one that held an empty string is set to that
    // again.
    if (previous != nullptr) {
        ::setenv("TAVELIN_PROFILE", saved.c_str(), 1);
    }
}

}  // namespace
