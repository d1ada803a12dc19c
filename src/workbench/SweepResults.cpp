/*
 * Carries the results of a sweep from log text to table and file. SweepFiguresFromLog picks the
 * figures of one run out of its log, SweepTableLines lays the rows out as text with the best
 * setting per stream, and WriteSweepCsv and ReadSweepCsv store and restore them. A figure that was
 * not measured stays an empty optional all the way: a "-" in the table, an empty field in the CSV.
 * Writer and reader share the header and the order of 14 fields, so a new column has to go into
 * both.
 */
#include "workbench/SweepResults.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <map>

#include "prediction/MotionPreparationNames.h"
#include "workbench/FormatText.h"
#include "workbench/RdCsv.h"

namespace {

// The summary lines a sweep reads; each is compiled once and matched against every log.
QRegularExpression SummaryLine(const char* pattern) {
    // The multiline option lets ^ and $ match at each line break, so a pattern finds its line
    // anywhere in the log and not only when it is the whole text.
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
}

// Gives the first matching line; later ones of the same form are not looked at.
std::optional<QRegularExpressionMatch> Find(const QString& log, const QRegularExpression& line) {
    QRegularExpressionMatch match = line.match(log);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match;
}

double Number(const QRegularExpressionMatch& match, int group) {
    return match.captured(group).toDouble();
}

std::string Field(const std::optional<double>& value, const char* format) {
    return value ? FormatText(format, *value) : std::string();
}

// Pads on the left, so 34.567 with "%.2f" and width 11 becomes six spaces and "34.57". A text
// wider than the column is kept whole; the max keeps the padding from going negative, which would
// turn into a huge size_t.
std::string Cell(const std::optional<double>& value, const char* format, int width) {
    const std::string text = value ? FormatText(format, *value) : std::string("-");
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       ' ') +
           text;
}

}  // namespace

// Only a missing "Overall frames" line makes the whole result empty. Each other line is optional
// by itself and leaves its figures unset when it is not found.
std::optional<SweepFigures> SweepFiguresFromLog(const std::string& text, int32_t ahead) {
    static const QRegularExpression framesLine = SummaryLine(R"(^Overall frames: (\d+)$)");
    static const QRegularExpression gainLine =
        SummaryLine(R"(^Gain over frame repeat: ([+-]\d+\.\d+) dB \(Y: predicted )"
                    R"((\d+\.\d+) dB, frame repeat (\d+\.\d+) dB, (\d+) pictures\)$)");
    static const QRegularExpression ssimLine =
        SummaryLine(R"(^SSIM gain over frame repeat: Y ([+-]\d\.\d+) \(predicted )"
                    R"((\d\.\d+), frame repeat (\d\.\d+)\))");
    static const QRegularExpression timesLine =
        SummaryLine(R"(^Decoding .* per predicted picture .*: (\d+\.\d+) times )"
                    R"(a picture's decoding$)");
    const QString log = QString::fromStdString(text);
    const auto frames = Find(log, framesLine);
    if (!frames) {
        return std::nullopt;
    }
    SweepFigures figures;
    figures.pictures = frames->captured(1).toInt();
    if (const auto gain = Find(log, gainLine)) {
        figures.gainDb = Number(*gain, 1);
        figures.predictedPsnrY = Number(*gain, 2);
        figures.repeatPsnrY = Number(*gain, 3);
        figures.measuredPictures = gain->captured(4).toInt();
    }
    if (const auto ssim = Find(log, ssimLine)) {
        figures.ssimGain = Number(*ssim, 1);
        figures.predictedSsimY = Number(*ssim, 2);
        figures.repeatSsimY = Number(*ssim, 3);
    }
    if (const auto times = Find(log, timesLine)) {
        if (ahead > 0) {
            // The log's ratio covers the whole prediction, so it is shared out over the steps:
            // 3.00 times with ahead 2 gives 1.50 per step. An ahead of zero or less leaves the
            // ratio unset.
            figures.stepRatio = Number(*times, 1) / ahead;
        }
    }
    return figures;
}

std::vector<std::string> SweepTableLines(const std::vector<SweepRow>& rows) {
    std::vector<std::string> lines;
    // The widths passed to FormatText and Cell below equal these columns with their leading
    // spaces, so a changed heading needs a changed width.
    lines.push_back(
        "Stream                          Prep  Ahead  Pictures  PSNR pred  PSNR rep   Gain dB"
        "  SSIM pred  SSIM rep  SSIM gain  Step/dec");
    // Points into the caller's rows, which stay unchanged during the call. A pointer is set only
    // to a row that holds the figure in question, so the comparisons below may dereference it
    // unchecked.
    struct Best {
        const SweepRow* psnr = nullptr;
        const SweepRow* ssim = nullptr;
    };
    std::map<std::string, Best> best;
    std::vector<std::string> streams;
    for (const SweepRow& row : rows) {
        // Remembers the streams in order of first appearance, which the map, sorted by name, would
        // lose. It happens before the check for failure, so a stream whose runs all failed still
        // gets its closing line.
        if (std::find(streams.begin(), streams.end(), row.stream) == streams.end()) {
            streams.push_back(row.stream);
        }
        std::string line =
            FormatText("%-30s %5d %6d  ", row.stream.c_str(), row.mvAlgorithm, row.ahead);
        if (!row.figures) {
            lines.push_back(line + "failed: " + row.failure);
            continue;
        }
        const SweepFigures& f = *row.figures;
        line += FormatText("%8d", f.pictures) + Cell(f.predictedPsnrY, "%.2f", 11) +
                Cell(f.repeatPsnrY, "%.2f", 10) + Cell(f.gainDb, "%+.2f", 10) +
                Cell(f.predictedSsimY, "%.4f", 11) + Cell(f.repeatSsimY, "%.4f", 10) +
                Cell(f.ssimGain, "%+.4f", 11) + Cell(f.stepRatio, "%.2f", 10);
        lines.push_back(line);
        Best& b = best[row.stream];
        // A strict comparison, so of two rows with equal gain the earlier one stays the best.
        if (f.gainDb && (b.psnr == nullptr || *f.gainDb > *b.psnr->figures->gainDb)) {
            b.psnr = &row;
        }
        if (f.ssimGain && (b.ssim == nullptr || *f.ssimGain > *b.ssim->figures->ssimGain)) {
            b.ssim = &row;
        }
    }
    const auto setting = [](const SweepRow& row) {
        // The number may come from a CSV file, so it is checked against the table at both ends
        // before it serves as an index. A string_view need not end in a zero, hence the "%.*s"
        // with its length.
        const std::string_view name =
            row.mvAlgorithm >= 0 &&
                    static_cast<size_t>(row.mvAlgorithm) < kMotionPreparations.size()
                ? kMotionPreparations[static_cast<size_t>(row.mvAlgorithm)].name
                : std::string_view("unknown");
        return FormatText("preparation %d (%.*s), %d ahead", row.mvAlgorithm,
                          static_cast<int>(name.size()), name.data(), row.ahead);
    };
    for (const std::string& stream : streams) {
        const Best& b = best[stream];
        // The PSNR gain decides whether a stream counts as measured; the best SSIM gain, often
        // from another setting, is only added to that line.
        if (b.psnr == nullptr) {
            lines.push_back("Best for " + stream + ": nothing was measured");
            continue;
        }
        std::string line = "Best for " + stream + ": PSNR gain " +
                           FormatText("%+.2f dB", *b.psnr->figures->gainDb) + " with " +
                           setting(*b.psnr);
        if (b.ssim != nullptr) {
            line += "; SSIM gain " + FormatText("%+.4f", *b.ssim->figures->ssimGain) + " with " +
                    setting(*b.ssim);
        }
        lines.push_back(line);
    }
    return lines;
}

bool WriteSweepCsv(const std::string& path, const std::vector<SweepRow>& rows) {
    std::string text = std::string(kSweepCsvHeader) + "\n";
    for (const SweepRow& row : rows) {
        text += rd_csv::Quoted(row.stream) + "," + rd_csv::Quoted(row.reference) + "," +
                std::to_string(row.mvAlgorithm) + "," + std::to_string(row.ahead) + ",";
        if (row.figures) {
            const SweepFigures& f = *row.figures;
            // Figures are rounded on the way out, so a table read back holds 34.57 where the row
            // had 34.567. The trailing comma leaves the failure field empty.
            text += std::to_string(f.pictures) + "," + std::to_string(f.measuredPictures) + "," +
                    Field(f.predictedPsnrY, "%.2f") + "," + Field(f.repeatPsnrY, "%.2f") + "," +
                    Field(f.gainDb, "%.2f") + "," + Field(f.predictedSsimY, "%.6f") + "," +
                    Field(f.repeatSsimY, "%.6f") + "," + Field(f.ssimGain, "%.6f") + "," +
                    Field(f.stepRatio, "%.4f") + ",";
        } else {
            // Nine commas stand for the nine empty figure fields, which puts the reason in the
            // fourteenth, where the reader expects it.
            text += ",,,,,,,,," + rd_csv::Quoted(row.failure);
        }
        text += "\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // leaves an earlier table as it was. A failed write also makes commit return false, which is
    // why its own result is not looked at.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

namespace {

// An empty field is a valid "not measured" and leaves ok alone. Otherwise ok can only turn false,
// so one flag can gather the outcome of a whole row.
std::optional<double> OptionalNumber(const std::string& field, bool& ok) {
    if (field.empty()) {
        return std::nullopt;
    }
    bool parsed = false;
    const double value = QString::fromStdString(field).toDouble(&parsed);
    ok = ok && parsed;
    return value;
}

}  // namespace

// Returns either all rows or a message for the user; a single bad line rejects the whole file, and
// no partial table comes back.
std::variant<std::vector<SweepRow>, std::string> ReadSweepCsv(const std::string& path) {
    // Only a regular file: a pipe or a device would be read until it ends, if ever.
    if (const QFileInfo info(QString::fromStdString(path)); info.exists() && !info.isFile()) {
        return path + " is not a regular file";
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return path + " cannot be read: " + file.errorString().toStdString();
    }
    // Checked before readAll, so that an oversized file is not loaded into memory first.
    if (file.size() > kMostSweepCsvBytes) {
        return path + " is larger than a sweep table can be";
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines[0].trimmed().toStdString() != kSweepCsvHeader) {
        return path + " is not a sweep table (its first line is not the sweep.csv header)";
    }
    std::vector<SweepRow> rows;
    for (qsizetype number = 1; number < lines.size(); ++number) {
        // Trimming also removes the '\r' of a file saved with Windows line ends; blank lines, such
        // as the one after the last '\n', are skipped.
        const std::string line = lines[number].trimmed().toStdString();
        if (line.empty()) {
            continue;
        }
        const auto fields = rd_csv::SplitFields(line);
        const std::string where = path + " line " + std::to_string(number + 1);
        if (!fields || fields->size() != 14) {
            return where + " does not hold the 14 fields of a sweep row";
        }
        const std::vector<std::string>& f = *fields;
        SweepRow row;
        row.stream = f[0];
        row.reference = f[1];
        bool ok = true;
        // toInt overwrites the flag it is given, so only this first call may take ok directly;
        // later results are combined with it.
        row.mvAlgorithm = QString::fromStdString(f[2]).toInt(&ok);
        bool aheadOk = false;
        row.ahead = QString::fromStdString(f[3]).toInt(&aheadOk);
        ok = ok && aheadOk;
        // An empty pictures field marks a failed run, since WriteSweepCsv always fills it for a
        // run with figures.
        if (f[4].empty()) {
            row.failure = f[13];
        } else {
            SweepFigures figures;
            bool picturesOk = false;
            bool measuredOk = false;
            figures.pictures = QString::fromStdString(f[4]).toInt(&picturesOk);
            figures.measuredPictures = QString::fromStdString(f[5]).toInt(&measuredOk);
            ok = ok && picturesOk && measuredOk;
            figures.predictedPsnrY = OptionalNumber(f[6], ok);
            figures.repeatPsnrY = OptionalNumber(f[7], ok);
            figures.gainDb = OptionalNumber(f[8], ok);
            figures.predictedSsimY = OptionalNumber(f[9], ok);
            figures.repeatSsimY = OptionalNumber(f[10], ok);
            figures.ssimGain = OptionalNumber(f[11], ok);
            figures.stepRatio = OptionalNumber(f[12], ok);
            row.figures = figures;
        }
        if (!ok) {
            return where + " holds a field that is not a number where one belongs";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
