/*
 * Checks a file class that keeps written bytes in a buffer of kBufferBytes when constructed with
 * false and hands them straight to the host when constructed with true. The tests set the size the
 * host reports against Pending(), which together tell where each byte is. Read and Write take the
 * wanted count through a pointer and put the count really moved back into it, so the tests set it
 * again before a call. The later tests provoke failures, with /dev/full standing for a disk
 * without space, and pin the status each one gives.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <numeric>
#include <vector>

#include "media/CEFileSys.h"

namespace {

// GoogleTest builds a new fixture for every test, so each has an empty folder of its own, deleted
// with the fixture.
class CEFileSysTest : public testing::Test {
protected:
    std::string PathOf(const char* name) const { return dir_.filePath(name).toStdString(); }

    // Asks the host and not the class under test, so bytes still in the buffer do not count. The
    // -1 of a failed stat serves as "no such file".
    static off_t SizeOnDisk(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
    }

    // Byte i is (7 + i) modulo 256: the count wraps from 255 to 0, and bytes[10] is 17.
    static std::vector<uint8_t> Pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        std::iota(bytes.begin(), bytes.end(), uint8_t{7});
        return bytes;
    }

    QTemporaryDir dir_;
};

TEST_F(CEFileSysTest, BufferedWritesReachTheHostInWholeBuffers) {
    const std::string path = PathOf("out.bin");
    CEFileSys file(false);
    ASSERT_EQ(file.Open(path, true), FileOk);
    const auto bytes = Pattern(70001);

    // One byte short of a full buffer, so nothing may reach the disk yet.
    int32_t count = 65535;
    EXPECT_EQ(file.Write(bytes.data(), &count), FileOk);
    EXPECT_EQ(count, 65535);
    EXPECT_EQ(SizeOnDisk(path), 0);
    EXPECT_EQ(file.Pending(), 65535);

    // This byte fills the buffer, which must go out at once and not wait for the next write.
    count = 1;
    EXPECT_EQ(file.Write(bytes.data() + 65535, &count), FileOk);
    EXPECT_EQ(SizeOnDisk(path), 65536);
    EXPECT_EQ(file.Pending(), 0);
    EXPECT_EQ(file.Close(), FileOk);
}

TEST_F(CEFileSysTest, ALargeWriteLeavesTheTailPendingUntilClose) {
    const std::string path = PathOf("out.bin");
    const auto bytes = Pattern(70000);
    CEFileSys file(false);
    ASSERT_EQ(file.Open(path, true), FileOk);
    int32_t count = 70000;
    EXPECT_EQ(file.Write(bytes.data(), &count), FileOk);
    EXPECT_EQ(count, 70000);
    EXPECT_EQ(SizeOnDisk(path), 65536);
    // 70000 - 65536 = 4464 bytes do not fill a buffer and stay behind until Close.
    EXPECT_EQ(file.Pending(), 4464);
    EXPECT_EQ(file.Close(), FileOk);
    EXPECT_EQ(SizeOnDisk(path), 70000);

    // Reopening without create keeps the content; reading it back gives what was written.
    ASSERT_EQ(file.Open(path, false), FileOk);
    std::vector<uint8_t> back(70000);
    count = 70000;
    EXPECT_EQ(file.Read(back.data(), &count), FileOk);
    EXPECT_EQ(count, 70000);
    EXPECT_EQ(back, bytes);
}

// The rule after every write: the disk holds the largest multiple of kBuffer within the bytes
// written so far, and Pending() the rest. In the third case 1000 + 131077 = 132077 bytes leave
// 131072 on disk and 1005 pending, just as if every byte had gone through the buffer.
TEST_F(CEFileSysTest, LargeWritesLeaveTheFileAndThePendingTailAsTheBufferWould) {
    constexpr int32_t kBuffer = CEFileSys::kBufferBytes;
    const struct {
        const char* what;
        std::vector<int32_t> writes;
    } cases[] = {
        {"one buffer exactly", {kBuffer}},
        {"buffers and a tail", {3 * kBuffer + 17}},
        {"a large write after a pending start", {1000, 2 * kBuffer + 5}},
        {"a write that tops the buffer up by one", {kBuffer - 1, kBuffer + 1}},
        {"CIF pictures one after another", {152064, 152064, 152064}},
    };
    for (const auto& c : cases) {
        // All cases share one name; opening with create empties what the case before left there.
        const std::string path = PathOf("large.bin");
        const int32_t total = std::accumulate(c.writes.begin(), c.writes.end(), 0);
        const auto bytes = Pattern(static_cast<size_t>(total));
        CEFileSys file(false);
        ASSERT_EQ(file.Open(path, true), FileOk) << c.what;
        int32_t done = 0;
        for (const int32_t size : c.writes) {
            // A copy, because Write stores its result in the variable it is given.
            int32_t count = size;
            EXPECT_EQ(file.Write(bytes.data() + done, &count), FileOk) << c.what;
            EXPECT_EQ(count, size) << c.what;
            done += size;
            EXPECT_EQ(SizeOnDisk(path), done - done % kBuffer) << c.what;
            EXPECT_EQ(file.Pending(), done % kBuffer) << c.what;
        }
        EXPECT_EQ(file.Close(), FileOk) << c.what;
        ASSERT_EQ(file.Open(path, false), FileOk) << c.what;
        std::vector<uint8_t> back(static_cast<size_t>(total));
        int32_t count = total;
        EXPECT_EQ(file.Read(back.data(), &count), FileOk) << c.what;
        EXPECT_EQ(back, bytes) << c.what;
        EXPECT_EQ(file.Close(), FileOk) << c.what;
    }
}

TEST_F(CEFileSysTest, ReadSeekAndSizeSeeBufferedData) {
    CEFileSys file(false);
    ASSERT_EQ(file.Open(PathOf("rw.bin"), true), FileOk);
    const auto bytes = Pattern(100);
    int32_t count = 100;
    file.Write(bytes.data(), &count);
    // Nothing has been flushed by a Close here, yet the size must include the 100 buffered bytes.
    EXPECT_EQ(file.GetSize(), 100);

    int32_t position = 0;
    // The second argument picks the origin, 2 for the end and 0 for the start. The position goes
    // in as an offset and comes back as the absolute place reached, so 0 from the end gives 100.
    EXPECT_EQ(file.Seek(&position, 2), FileOk);
    EXPECT_EQ(position, 100);
    position = 10;
    EXPECT_EQ(file.Seek(&position, 0), FileOk);
    uint8_t back[200] = {};
    // From position 10 only 90 of the 200 bytes wanted are left. A short read is still FileOk, and
    // so is the next one at the end of the file, which moves 0 bytes; only the count tells the
    // caller.
    count = 200;
    EXPECT_EQ(file.Read(back, &count), FileOk);
    EXPECT_EQ(count, 90);
    EXPECT_EQ(back[0], bytes[10]);
    count = 5;
    EXPECT_EQ(file.Read(back, &count), FileOk);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(file.Truncate(40), FileOk);
    EXPECT_EQ(file.GetSize(), 40);
    // A place before the start is refused, and the position becomes -1 instead of keeping its old
    // value.
    position = -5;
    EXPECT_EQ(file.Seek(&position, 0), FileIoError);
    EXPECT_EQ(position, -1);
}

TEST_F(CEFileSysTest, OpenWithCreateTruncatesAndOpenWhileOpenIsANoOp) {
    const std::string path = PathOf("existing.bin");
    {
        // Unbuffered, so the three bytes are on disk while the file is still open.
        CEFileSys file(true);
        ASSERT_EQ(file.Open(path, true), FileOk);
        int32_t count = 3;
        EXPECT_EQ(file.Write("abc", &count), FileOk);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(SizeOnDisk(path), 3);
        // Still open on the first file, so the second name is not even created.
        EXPECT_EQ(file.Open(PathOf("other.bin"), true), FileOk);
        EXPECT_EQ(SizeOnDisk(PathOf("other.bin")), -1);
    }
    // The block above has ended, so its object is gone before the same path is opened again, and
    // the create flag alone accounts for the size falling from 3 to 0.
    CEFileSys file(false);
    ASSERT_EQ(file.Open(path, true), FileOk);
    EXPECT_EQ(SizeOnDisk(path), 0);
}

TEST_F(CEFileSysTest, OperationsOnAClosedObject) {
    CEFileSys file(false);
    uint8_t byte = 0;
    int32_t count = 1;
    int32_t position = 0;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), FileNotOpen);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Read(&byte, &count), FileNotOpen);
    EXPECT_EQ(file.Write(&byte, &count), FileNotOpen);
    EXPECT_EQ(file.Truncate(0), FileNotOpen);
    // Seek differs from its neighbours: on a closed object it gives FileIoError, not FileNotOpen,
    // and sets the position to -1.
    EXPECT_EQ(file.Seek(&position, 0), FileIoError);
    EXPECT_EQ(position, -1);
}

TEST_F(CEFileSysTest, OpenFailuresAreTold) {
    CEFileSys file(false);
    EXPECT_EQ(file.Open(PathOf("missing.bin"), false), FileNotFound);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(PathOf("no/such/folder/x.bin"), true), FileIoError);
    EXPECT_FALSE(file.IsOpen());

    // Tries the same creation with a plain host call first, as the result depends on the user and
    // the system. errno is read only when that call failed; any outcome but EACCES skips the rest
    // of the test.
    const int probe = ::open("/sys/tavelin-denied", O_RDWR | O_CREAT, 0666);
    if (probe >= 0 || errno != EACCES) {
        if (probe >= 0) {
            ::close(probe);
        }
        GTEST_SKIP() << "this host has no place where creating a file is denied";
    }
    EXPECT_EQ(file.Open("/sys/tavelin-denied", true), FileAccessDenied);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(CEFileSysTest, ExistsIsFalseOnlyForMissingFiles) {
    CEFileSys file(false);
    EXPECT_FALSE(file.Exists(PathOf("missing.bin")));
    // A folder counts as existing too.
    EXPECT_TRUE(file.Exists(dir_.path().toStdString()));
    CEFileSys writer(true);
    ASSERT_EQ(writer.Open(PathOf("present.bin"), true), FileOk);
    EXPECT_TRUE(file.Exists(PathOf("present.bin")));
    // Asking about a path must not open the object that asks.
    EXPECT_FALSE(file.IsOpen());
}

// /dev/full can be opened, but every write to it fails with ENOSPC, so the moment an error appears
// shows when the bytes were really handed to the host.
TEST(CEFileSysFullDevice, ALostBufferedWriteIsReportedNotSwallowed) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::vector<uint8_t> bytes(CEFileSys::kBufferBytes + 10, 0x55);
    CEFileSys file(false);
    ASSERT_EQ(file.Open("/dev/full", false), FileOk);
    int32_t count = 10;
    // Ten bytes only land in the buffer, so neither the write nor LostWriteStatus can know of a
    // loss yet.
    EXPECT_EQ(file.Write(bytes.data(), &count), FileOk);
    EXPECT_EQ(file.LostWriteStatus(), FileOk);
    // With 10 bytes pending, another kBufferBytes overfill the buffer and force it out. The loss
    // shows in this write, stays in LostWriteStatus and is told once more by Close.
    count = CEFileSys::kBufferBytes;
    EXPECT_EQ(file.Write(bytes.data(), &count), FileDiskFull);
    EXPECT_EQ(file.LostWriteStatus(), FileDiskFull);
    EXPECT_EQ(file.Close(), FileDiskFull);

    // A large write lost on its way past the buffer is reported as well.
    ASSERT_EQ(file.Open("/dev/full", false), FileOk);
    count = 2 * CEFileSys::kBufferBytes;
    std::vector<uint8_t> large(static_cast<size_t>(count), 0x55);
    EXPECT_EQ(file.Write(large.data(), &count), FileDiskFull);
    // The lost bytes are not kept for another attempt.
    EXPECT_EQ(file.Pending(), 0);
    EXPECT_EQ(file.Close(), FileDiskFull);

    // A loss in the final flush is reported by Close as well.
    ASSERT_EQ(file.Open("/dev/full", false), FileOk);
    count = 10;
    EXPECT_EQ(file.Write(bytes.data(), &count), FileOk);
    EXPECT_EQ(file.Close(), FileDiskFull);

    // Without a buffer the very first write meets the error, and the count comes back as 0.
    CEFileSys direct(true);
    ASSERT_EQ(direct.Open("/dev/full", false), FileOk);
    count = 10;
    EXPECT_EQ(direct.Write(bytes.data(), &count), FileDiskFull);
    EXPECT_EQ(count, 0);
}

// Several host errors share one status: a busy file counts as denied access and a used-up quota as
// a full disk, while EIO and EISDIR fall under the general FileIoError.
TEST(FileStatusFromErrno, HostErrorsMapToDistinctStatuses) {
    EXPECT_EQ(FileStatusFromErrno(EACCES), FileAccessDenied);
    EXPECT_EQ(FileStatusFromErrno(EPERM), FileAccessDenied);
    EXPECT_EQ(FileStatusFromErrno(EBUSY), FileAccessDenied);
    EXPECT_EQ(FileStatusFromErrno(ETXTBSY), FileAccessDenied);
    EXPECT_EQ(FileStatusFromErrno(ENOENT), FileNotFound);
    EXPECT_EQ(FileStatusFromErrno(ENOSPC), FileDiskFull);
    EXPECT_EQ(FileStatusFromErrno(EDQUOT), FileDiskFull);
    EXPECT_EQ(FileStatusFromErrno(EIO), FileIoError);
    EXPECT_EQ(FileStatusFromErrno(EISDIR), FileIoError);
}

}  // namespace
