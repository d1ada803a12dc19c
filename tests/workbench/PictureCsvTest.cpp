#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "workbench/PictureCsv.h"

namespace {

// An abrupt end of the program must leave whole rows: none reach the file before the run
// that wrote them is handed over, however many a run has.
TEST(PictureCsv, RowsReachTheFileWholeWhenFlushedAndNotBefore) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("Frames.csv").toStdString();
    PictureCsv csv;
    ASSERT_TRUE(csv.Create(path, PictureCsv::Kind::Encoding));
    const qint64 header = QFile(QString::fromStdString(path)).size();
    ASSERT_GT(header, 0);
    // Far more than the C library's own buffer of a few KiB.
    for (int32_t picture = 0; picture < 2000; ++picture) {
        PictureCsv::Row row;
        row.picture = picture;
        row.type = 'P';
        row.bytes = 12345;
        row.psnrY = 31.25F;
        ASSERT_TRUE(csv.Write(row));
    }
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), header);
    ASSERT_TRUE(csv.Flush());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_GT(text.size(), 2000 * 20);
    EXPECT_EQ(text.count('\n'), 1 + 2000);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_TRUE(csv.Close());
}

}  // namespace
