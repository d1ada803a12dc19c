// copy and encode read a .y4m source by one rule: the same whole pictures, the same status,
// and a damaged FRAME line named with its picture and what was found there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "workbench/SampleSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
// A 4:2:0 picture is its luma samples plus two chroma planes of a quarter each: 176 * 144 = 25344,
// times 3 / 2 makes 38016 bytes. The byte counts in the cases below follow from this.
constexpr int kPicture = 176 * 144 * 3 / 2;

// Three QCIF pictures, each behind the FRAME line of lines (the last for the rest).
QByteArray Y4m(const QByteArray& header, const QList<QByteArray>& lines, int cutAtEnd = 0) {
    QTemporaryDir dir;
    const QString raw = dir.filePath("raw.yuv");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns a QByteArray.
    EXPECT_TRUE(SampleSequence(kQcif).WriteFile(raw.toStdString(), 3));
    QFile file(raw);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pictures = file.readAll();
    QByteArray bytes = header;
    for (int k = 0; k < 3; ++k) {
        // value() falls back to the last line once k is past the list, so a single "FRAME\n"
        // serves all three pictures. The list needs at least one entry, since last() is evaluated
        // each time.
        bytes += lines.value(k, lines.last()) + pictures.mid(k * kPicture, kPicture);
    }
    bytes.chop(cutAtEnd);
    return bytes;
}

TEST(Y4mSource, CopyAndEncodeAgreeOnThePicturesAndTheStatus) {
    const QByteArray header = "YUV4MPEG2 W176 H144 F25:1 Ip C420jpeg\n";
    // A picture with its 6-byte FRAME line takes 38022 bytes, so cutting 1 leaves a rest of 38021
    // and cutting 38021 leaves a rest of 1, both after two whole pictures. A short end is reported
    // but keeps status 0, while a damaged line gives status 1. In the last case 65536 * 49152 * 3
    // / 2 is 4831838208, more than 32 bits can hold.
    const struct {
        const char* what;
        QByteArray bytes;
        int pictures;  // whole pictures read
        int status;
        const char* says;  // on standard error (both) or, with status 0, on standard output
    } cases[] = {
        {"plain", Y4m(header, {"FRAME\n"}), 3, 0, nullptr},
        {"damaged second line", Y4m(header, {"FRAME\n", "FRAMX\n", "FRAME\n"}), 1, 1,
         "picture 1 does not start with a FRAME line 6 bytes long as the first: found "
         "\"FRAMX\""},
        {"longer second line", Y4m(header, {"FRAME\n", "FRAME Ib\n", "FRAME\n"}), 1, 1,
         "picture 1 does not start with a FRAME line"},
        {"short by 1", Y4m(header, {"FRAME\n"}, 1), 2, 0, "The last 38021 bytes of "},
        {"short by 6", Y4m(header, {"FRAME\n"}, 6), 2, 0, "The last 38016 bytes of "},
        {"short by a picture and its line but 1", Y4m(header, {"FRAME\n"}, kPicture + 5), 2, 0,
         "The last 1 bytes of "},
        {"short by 6 pictures' worth of lines", Y4m(header, {"FRAME\n"}, 36), 2, 0,
         "The last 37986 bytes of "},
        {"first FRAME line over 4 KiB",
         Y4m(header, {"FRAME " + QByteArray(5000, 'x') + "\n", "FRAME\n"}), 0, 1,
         "first FRAME line does not end within its first 4096 bytes"},
        {"sides that would wrap", Y4m("YUV4MPEG2 W65536 H49152\n", {"FRAME\n"}), 0, 1,
         "is no size from 1 to 8192"},
    };
    QTemporaryDir dir;
    const QString profile = WriteFileIn(dir.path(), "profile.json", kEmptyProfileText);
    for (const auto& c : cases) {
        const QString source = WriteFileIn(dir.path(), "clip.y4m", c.bytes);
        const BatchResult copy = RunBatch({"copy", source, "--dst", dir.filePath("copy.yuv")});
        const BatchResult encode =
            RunBatch({"encode", source, "--profile", profile, "--dst", dir.filePath("clip.mp4")});
        EXPECT_EQ(copy.exitCode, c.status) << c.what << ": " << copy.err.toStdString();
        EXPECT_EQ(encode.exitCode, c.status) << c.what << ": " << encode.err.toStdString();
        // A source damaged at picture 1 still yields the picture before it, so its summary is
        // checked in spite of status 1. The cases that fail before any picture are judged by their
        // error text.
        if (c.status == 0 || c.pictures > 0) {
            EXPECT_TRUE(copy.out.contains(QString("Copied %1 pictures").arg(c.pictures)))
                << c.what << ": " << copy.out.toStdString();
            EXPECT_TRUE(encode.out.contains(QString("\nOverall frames: %1\n").arg(c.pictures)))
                << c.what << ": " << encode.out.toStdString();
        }
        if (c.says != nullptr) {
            const BatchResult* both[] = {&copy, &encode};
            for (const BatchResult* result : both) {
                const QString& text = c.status == 0 ? result->out : result->err;
                EXPECT_TRUE(text.contains(c.says)) << c.what << ": " << text.toStdString();
                // An error must also name the source file; the note about a short end is not held
                // to that here.
                if (c.status != 0) {
                    EXPECT_TRUE(text.contains(source)) << c.what << ": " << text.toStdString();
                }
            }
        }
        EXPECT_FALSE(encode.err.contains("done") && c.status != 0) << c.what;
    }
}

}  // namespace
