#include "workbench/SweepResults.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <map>

#include "prediction/MotionPreparationNames.h"
#include "workbench/FormatText.h"

namespace {

std::optional<QRegularExpressionMatch> Find(const QString& log, const char* pattern) {
    const QRegularExpression expression(QString::fromLatin1(pattern),
                                        QRegularExpression::MultilineOption);
    QRegularExpressionMatch match = expression.match(log);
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

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string CsvText(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string Cell(const std::optional<double>& value, const char* format, int width) {
    const std::string text = value ? FormatText(format, *value) : std::string("-");
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       ' ') +
           text;
}

}  // namespace

std::optional<SweepFigures> SweepFiguresFromLog(const std::string& text, int32_t ahead) {
    const QString log = QString::fromStdString(text);
    const auto frames = Find(log, R"(^Overall frames: (\d+)$)");
    if (!frames) {
        return std::nullopt;
    }
    SweepFigures figures;
    figures.pictures = frames->captured(1).toInt();
    if (const auto gain =
            Find(log, R"(^Gain over frame repeat: ([+-]\d+\.\d+) dB \(Y: predicted )"
                      R"((\d+\.\d+) dB, frame repeat (\d+\.\d+) dB, (\d+) pictures\)$)")) {
        figures.gainDb = Number(*gain, 1);
        figures.predictedPsnrY = Number(*gain, 2);
        figures.repeatPsnrY = Number(*gain, 3);
        figures.measuredPictures = gain->captured(4).toInt();
    }
    if (const auto ssim = Find(log, R"(^SSIM gain over frame repeat: Y ([+-]\d\.\d+) \(predicted )"
                                    R"((\d\.\d+), frame repeat (\d\.\d+)\))")) {
        figures.ssimGain = Number(*ssim, 1);
        figures.predictedSsimY = Number(*ssim, 2);
        figures.repeatSsimY = Number(*ssim, 3);
    }
    if (const auto times = Find(log, R"(^Decoding .* per predicted picture .*: (\d+\.\d+) times )"
                                     R"(a picture's decoding$)")) {
        if (ahead > 0) {
            figures.stepRatio = Number(*times, 1) / ahead;
        }
    }
    return figures;
}

std::vector<std::string> SweepTableLines(const std::vector<SweepRow>& rows) {
    std::vector<std::string> lines;
    lines.push_back(
        "Stream                          Prep  Ahead  Pictures  PSNR pred  PSNR rep   Gain dB"
        "  SSIM pred  SSIM rep  SSIM gain  Step/dec");
    struct Best {
        const SweepRow* psnr = nullptr;
        const SweepRow* ssim = nullptr;
    };
    std::map<std::string, Best> best;
    std::vector<std::string> streams;
    for (const SweepRow& row : rows) {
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
        if (f.gainDb && (b.psnr == nullptr || *f.gainDb > *b.psnr->figures->gainDb)) {
            b.psnr = &row;
        }
        if (f.ssimGain && (b.ssim == nullptr || *f.ssimGain > *b.ssim->figures->ssimGain)) {
            b.ssim = &row;
        }
    }
    const auto setting = [](const SweepRow& row) {
        const std::string_view name =
            row.mvAlgorithm >= 0 &&
                    static_cast<size_t>(row.mvAlgorithm) < kMotionPreparationNames.size()
                ? kMotionPreparationNames[static_cast<size_t>(row.mvAlgorithm)]
                : std::string_view("unknown");
        return FormatText("preparation %d (%.*s), %d ahead", row.mvAlgorithm,
                          static_cast<int>(name.size()), name.data(), row.ahead);
    };
    for (const std::string& stream : streams) {
        const Best& b = best[stream];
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
        text += CsvText(row.stream) + "," + CsvText(row.reference) + "," +
                std::to_string(row.mvAlgorithm) + "," + std::to_string(row.ahead) + ",";
        if (row.figures) {
            const SweepFigures& f = *row.figures;
            text += std::to_string(f.pictures) + "," + std::to_string(f.measuredPictures) + "," +
                    Field(f.predictedPsnrY, "%.2f") + "," + Field(f.repeatPsnrY, "%.2f") + "," +
                    Field(f.gainDb, "%.2f") + "," + Field(f.predictedSsimY, "%.6f") + "," +
                    Field(f.repeatSsimY, "%.6f") + "," + Field(f.ssimGain, "%.6f") + "," +
                    Field(f.stepRatio, "%.4f") + ",";
        } else {
            text += ",,,,,,,,," + CsvText(row.failure);
        }
        text += "\n";
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}
