/*
 * Pins the text form of the rate-distortion files from both sides: rows are written and read back,
 * written files are compared with their exact text, and damaged files must be refused with an
 * exact message. ReadRd returns either the rows or a message, so the tests assert which of the two
 * is held before they take it out. The remaining tests cover the printed table, the file of deltas
 * against the first curve, and how both files get their paths from the report's.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "workbench/RdCsv.h"
#include "workbench/RdTables.h"

namespace {

class RdCsvTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    // Opening for writing truncates, so a test may reuse a name in a loop. The size is passed
    // explicitly, which keeps NUL bytes in the text, and the file is closed by its destructor on
    // return, so the caller reads it whole.
    std::string WriteText(const std::string& name, const std::string& text) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return Path(name);
    }

    // A new fixture is made for each test, so each starts with an empty folder, which is removed
    // together with its files at the end.
    QTemporaryDir dir_;
};

TEST_F(RdCsvTest, ReadsBackWhatItWrote) {
    // 498.125 survives the trip exactly because the file keeps four decimals: it is written as
    // 498.1250.
    RdRow plain{1, "IBBP:12", 500.0, 498.125, 35.5, 40.25, 40.0, 90, ""};
    // A comma and quotes in the stream force the field to be quoted and its quotes doubled; the
    // absent target must come back as absent, not as 0.
    RdRow awkward{2, "", std::nullopt, 1234.5, 30.0, 38.0, 39.0, 8, "runs/a,\"b\".mp4"};
    // A run with no pictures has no figures to give. It is also the one row marked as stopped; the
    // other two leave that member at its default and must read back as not stopped.
    RdRow empty{3, "IPPP", 100.0, NAN, NAN, NAN, NAN, 0, "", true};
    ASSERT_TRUE(rd_csv::WriteRd(Path("RD.csv"), {plain, awkward, empty}));
    const auto read = rd_csv::ReadRd(Path("RD.csv"));
    // The message is streamed only when the assertion fails, which is when the variant holds a
    // string; taken at any other time, std::get would throw.
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<RdRow>>(read);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].pattern, "IBBP:12");
    EXPECT_EQ(rows[0].targetKbps, 500.0);
    EXPECT_DOUBLE_EQ(rows[0].rateKbps, 498.125);
    EXPECT_DOUBLE_EQ(rows[0].psnrU, 40.25);
    EXPECT_EQ(rows[0].pictures, 90);
    EXPECT_EQ(rows[1].gop, 2);
    EXPECT_FALSE(rows[1].targetKbps);
    EXPECT_EQ(rows[1].stream, "runs/a,\"b\".mp4");
    EXPECT_TRUE(std::isnan(rows[2].rateKbps));
    EXPECT_EQ(rows[2].pictures, 0);
    EXPECT_FALSE(rows[1].stopped);
    EXPECT_TRUE(rows[2].stopped);
}

// The header has nine columns here, and the row has nine fields to match. The header decides how
// many fields a row needs, so the absent flag is no error and reads as false.
TEST_F(RdCsvTest, AFileFromBeforeTheStopColumnIsReadAsRunsThatRanWhole) {
    const std::string path =
        WriteText("RD.csv",
                  "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream\n"
                  "1,IPPP:4,80.0000,79.5000,33.0000,39.0000,40.0000,8,\n");
    const auto read = rd_csv::ReadRd(path);
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<RdRow>>(read);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].pictures, 8);
    EXPECT_FALSE(rows[0].stopped);
}

// Paths may hold any byte but NUL; a line break in one is a line break in its field.
TEST_F(RdCsvTest, FieldsWithLineBreaksAreReadBackUnchanged) {
    // Covers a lone line feed, a lone carriage return, the pair, a break at either end of a field
    // and two in a row. The row without a break in its stream comes last, so a reader that lost
    // its place earlier would misread it.
    const std::string streams[] = {"runs/a\nb.mp4", "runs/a\rb.mp4", "runs/a\r\nb.mp4",
                                   "runs/ends\r",   "\nstarts.mp4",  "two\n\nbreaks, \"q\"",
                                   "runs/plain.mp4"};
    std::vector<RdRow> written;
    for (const std::string& stream : streams) {
        // The size is taken before the row is added, so gop runs from 1 to 7. The pattern holds a
        // break as well, which gives every row two fields or one that span lines.
        written.push_back({static_cast<int32_t>(written.size()) + 1, "IP\nPP", 100.0, 99.0, 30.0,
                           31.0, 32.0, 5, stream});
    }
    ASSERT_TRUE(rd_csv::WriteRd(Path("RD.csv"), written));
    const auto read = rd_csv::ReadRd(Path("RD.csv"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << std::get<std::string>(read);
    const auto& rows = std::get<std::vector<RdRow>>(read);
    ASSERT_EQ(rows.size(), written.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].stream, written[k].stream) << k;
        EXPECT_EQ(rows[k].pattern, "IP\nPP") << k;
        EXPECT_EQ(rows[k].gop, written[k].gop) << k;
    }
    // A quote left open runs to the end of the file and is refused at the line it opened.
    const std::string open = WriteText(
        "open.csv", std::string(rd_csv::kRdHeader) + "\n1,IPPP,,1,2,3,4,5,\"never closed\n\n");
    const auto refused = rd_csv::ReadRd(open);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused), open + ":2: a quoted field is not closed properly");
}

TEST_F(RdCsvTest, WritesTheAgreedColumns) {
    ASSERT_TRUE(rd_csv::WriteRd(
        Path("RD.csv"), {{1, "IPPP:4", 80.0, 79.5, 33.0, 39.0, 40.0, 8, "", false},
                         {1, "IPPP:4", 160.0, 150.5, 34.0, 39.0, 40.0, 3, "", true},
                         // Not measured, whichever sign the not-a-number carries.
                         {2, "IBBP", std::nullopt, 81.0, -NAN, NAN, -NAN, 8, "", false}}));
    QFile file(QString::fromStdString(Path("RD.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stop column comes last, so a reader of the earlier columns reads them as before.
    EXPECT_EQ(file.readAll().toStdString(),
              "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream,stopped\n"
              "1,IPPP:4,80.0000,79.5000,33.0000,39.0000,40.0000,8,,0\n"
              "1,IPPP:4,160.0000,150.5000,34.0000,39.0000,40.0000,3,,1\n"
              "2,IBBP,,81.0000,nan,nan,nan,8,,0\n");
}

TEST_F(RdCsvTest, ReadsNotMeasuredFiguresAsNewAndOldFilesWriteThem) {
    for (const std::string figure : {"nan", "-nan"}) {
        const std::string path = WriteText("RD.csv",
                                           "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,"
                                           "pictures,stream\n1,IPPP,,80.0000," +
                                               figure + "," + figure + "," + figure + ",8,\n");
        const auto read = rd_csv::ReadRd(path);
        ASSERT_TRUE(std::holds_alternative<std::vector<RdRow>>(read)) << figure;
        // The reference points into the variant, which lives until the end of this pass of the
        // loop.
        const RdRow& row = std::get<std::vector<RdRow>>(read).at(0);
        EXPECT_TRUE(std::isnan(row.psnrY) && std::isnan(row.psnrU) && std::isnan(row.psnrV))
            << figure;
        // Field 4 is psnr_y. Turning the row back into text gives "nan" for either spelling, so a
        // file that held "-nan" loses the sign when it is written again.
        EXPECT_EQ(rd_csv::RdFields(row)[4], "nan") << figure;
    }
}

TEST(RdTables, SayNotMeasuredForAFigureThatWasNot) {
    const std::vector<std::string> lines =
        RdTableLines({{1, "IPPP", 80.0, 79.5, 33.0, 39.0, 40.0, 8, ""},
                      {2, "IBBP", std::nullopt, NAN, -NAN, NAN, -NAN, 0, ""}});
    // Two lines precede the runs, the second of them the column names, so the runs stand at 2 and
    // 3.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[2].find("not measured"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("33.00"), std::string::npos) << lines[2];
    size_t said = 0;
    for (size_t at = lines[3].find("not measured"); at != std::string::npos;
         at = lines[3].find("not measured", at + 1)) {
        ++said;
    }
    // The four are the rate and the three PSNR figures. The same run also has no target, and that
    // must not be put in these words.
    EXPECT_EQ(said, 4U) << lines[3];
    EXPECT_EQ(lines[3].find("nan"), std::string::npos) << lines[3];
    // The columns stay aligned under their names.
    EXPECT_EQ(lines[2].size(), lines[1].size());
    EXPECT_EQ(lines[3].size(), lines[1].size());
}

// One damaged file and the refusal it must draw; the name becomes the suffix of the test's name.
struct Damage {
    const char* name;
    std::string text;
    std::string why;  // after the path
};

// Must stay above the table that uses it: objects in one source file are initialized in the order
// of their definitions, and the table's texts are built from this string at start-up.
const std::string kHeader =
    "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream\n";

// The expected field count follows the header of each case: 9 under the short one, 10 under the
// one with the stop column. 1e308 is still a finite double, so it parses as a number and only the
// range check can refuse it. In the binary case the literal is split because E is a hex digit and
// would be drawn into the escape before it, and the length 10 keeps the NULs at its end.
const Damage kDamages[] = {
    {"empty", "", ": the file is empty"},
    {"header_only", kHeader, ": the file holds no run"},
    {"other_header", "gop,rate\n1,2\n",
     ":1: the header is not \"gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,"
     "stream,stopped\""},
    {"stopped_no_flag",
     "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream,stopped\n"
     "1,I,,100,30,40,40,8,,yes\n",
     ":2: stopped \"yes\" is neither 0 nor 1"},
    {"stop_column_missing",
     "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream,stopped\n"
     "1,I,,100,30,40,40,8,\n",
     ":2: has 9 fields, not 10"},
    {"missing_field", kHeader + "1,I,,100,30,40,40,8,\n1,I,,200,33,40,40\n",
     ":3: has 7 fields, not 9"},
    {"rate_no_number", kHeader + "1,I,,fast,30,40,40,8,\n", ":2: rate_kbps \"fast\" is no number"},
    {"gop_zero", kHeader + "0,I,,100,30,40,40,8,\n", ":2: gop \"0\" is no number from 1 up"},
    {"negative_pictures", kHeader + "1,I,,100,30,40,40,-8,\n",
     ":2: pictures \"-8\" is no number from 0 up"},
    {"trailing_text", kHeader + "1,I,,100dB,30,40,40,8,\n", ":2: rate_kbps \"100dB\" is no number"},
    {"huge_rate", kHeader + "1,I,,1e308,30,40,40,8,\n",
     ":2: rate_kbps \"1e308\" is no plausible rate (0 to 1e10 kbps)"},
    {"negative_rate", kHeader + "1,I,,-5,30,40,40,8,\n",
     ":2: rate_kbps \"-5\" is no plausible rate (0 to 1e10 kbps)"},
    {"huge_target", kHeader + "1,I,1e308,100,30,40,40,8,\n",
     ":2: target_kbps \"1e308\" is no plausible rate (0 to 1e10 kbps)"},
    {"huge_psnr", kHeader + "1,I,,100,30,-1e308,40,8,\n",
     ":2: psnr_u \"-1e308\" is no plausible PSNR (-1000 to 1000 dB)"},
    {"open_quote", kHeader + "1,\"I,,100,30,40,40,8,\n",
     ":2: a quoted field is not closed properly"},
    {"binary",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10),
     ":1: the header is not \"" + std::string(rd_csv::kRdHeader) + "\""},
};

// The parameter comes in through the interface alone, since RdCsvTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class RdCsvDamage : public RdCsvTest, public testing::WithParamInterface<Damage> {};

TEST_P(RdCsvDamage, IsRefusedNamingTheFileAndLine) {
    const std::string path = WriteText("RD.csv", GetParam().text);
    const auto read = rd_csv::ReadRd(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    // The whole message is compared, so the path, the line number and the quoted field are all
    // part of what callers can rely on.
    EXPECT_EQ(std::get<std::string>(read), path + GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Files, RdCsvDamage, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& damage) {
                             return damage.param.name;
                         });

TEST_F(RdCsvTest, AMissingFileIsRefusedNamingIt) {
    const auto read = rd_csv::ReadRd(Path("absent.csv"));
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), Path("absent.csv") + ": cannot be opened for reading");
}

TEST_F(RdCsvTest, BdRowsSayWhyAFigureIsMissing) {
    // Curve 1 comes first and is the anchor, so it gets no row of its own. Curve 2 reaches the
    // same PSNR at 90 and 180 instead of 100 and 200 kbps, hence -10 percent. Curve 3 has a single
    // point. The stopped run of structure 2 stands after structure 3, so runs must be gathered by
    // their structure and not by their neighbours.
    const std::vector<RdRow> rows{{1, "IBBP", 100.0, 100.0, 30.0, 0, 0, 8, "", false},
                                  {1, "IBBP", 200.0, 200.0, 33.0, 0, 0, 8, "", false},
                                  {2, "IPPP", 100.0, 90.0, 30.0, 0, 0, 8, "", false},
                                  {2, "IPPP", 200.0, 180.0, 33.0, 0, 0, 8, "", false},
                                  {3, "IIII", 100.0, 300.0, 31.0, 0, 0, 8, "", false},
                                  {2, "IPPP", 400.0, 300.0, 34.0, 0, 0, 3, "", true}};
    ASSERT_TRUE(rd_csv::WriteBd(Path("BD.csv"), BdAgainstFirst(CurvesOf(rows))));
    QFile file(QString::fromStdString(Path("BD.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "gop,pattern,anchor_gop,anchor_pattern,bd_rate_percent,bd_psnr_db,not_computable,"
              "stopped_runs_left_out\n"
              // Two points make straight lines: 0.9 times the rate is 3 dB x log2(10 / 9). The
              // run ended by Stop, far off those lines, changes nothing but the count.
              "2,IPPP,1,IBBP,-10.0000,0.4560,,1\n"
              "3,IIII,1,IBBP,,,the test curve has fewer than 2 points,0\n");
}

TEST(RdCsvPath, SitsBesideTheReport) {
    EXPECT_EQ(rd_csv::PathBesideReport("out/Stat.txt", "RD.csv"), "out/RD.csv");
    EXPECT_EQ(rd_csv::PathBesideReport("Stat.txt", "BD.csv"), "BD.csv");
    // Only the ending Stat.txt is exchanged. What stands before it in the file name stays, so
    // reports of different outputs in one folder keep separate tables.
    EXPECT_EQ(rd_csv::PathBesideReport("out.mp4Stat.txt", "RD.csv"), "out.mp4RD.csv");
}

}  // namespace
