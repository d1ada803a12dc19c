#include "workbench/PictureCsv.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "workbench/CloseStdioFile.h"
#include "workbench/StatisticsReport.h"

namespace {

// Every row of a run of thousands of pictures.
constexpr size_t kBufferBytes = size_t{1} << 20;

// Appends formatted text at *used inside buffer, never past its end. Text without
// arguments is copied as it is: the format-security check refuses a lone format that is
// not a literal.
template <typename... Arguments>
void Append(std::array<char, 512>& buffer, size_t* used, const char* format,
            Arguments... arguments) {
    if (*used >= buffer.size()) {
        return;
    }
    char* end = buffer.data() + *used;
    const size_t room = buffer.size() - *used;
    int written = 0;
    if constexpr (sizeof...(Arguments) == 0) {
        written = std::snprintf(end, room, "%s", format);
    } else {
        written = std::snprintf(end, room, format, arguments...);
    }
    if (written > 0) {
        *used = std::min(buffer.size(), *used + static_cast<size_t>(written));
    }
}

template <typename Real>
void AppendPsnr(std::array<char, 512>& buffer, size_t* used, const std::optional<Real>& value) {
    if (value) {
        Append(buffer, used, ",%.4f", static_cast<double>(*value));
    } else {
        // A missing value still writes its comma, so the later columns stay under their names.
        Append(buffer, used, ",");
    }
}

void AppendPosition(std::array<char, 512>& buffer, size_t* used,
                    const std::optional<int64_t>& position) {
    if (position) {
        Append(buffer, used, ",%lld", static_cast<long long>(*position));
    } else {
        Append(buffer, used, ",");
    }
}

// Luma and all planes, six decimals as ffmpeg prints them; empty where not measured.
void AppendSsim(std::array<char, 512>& buffer, size_t* used,
                const std::optional<PictureSsim>& ssim) {
    if (ssim && !std::isnan(ssim->all)) {
        Append(buffer, used, ",%.6f,%.6f", ssim->y, ssim->all);
    } else {
        Append(buffer, used, ",,");
    }
}

}  // namespace

// The result of this close is dropped; a caller that must know whether the rows were written calls
// Close itself.
PictureCsv::~PictureCsv() {
    Close();
}

std::string PictureCsv::EncodingPathBeside(const std::string& destinationPath) {
    return StatisticsReport::FileBeside(destinationPath, "Frames.csv");
}

std::string PictureCsv::DecodingPathFor(const std::string& destinationPath) {
    // A run without a destination writes its figures into the current folder.
    return destinationPath.empty() ? std::string("Frames.csv") : destinationPath + ".csv";
}

bool PictureCsv::Create(const std::string& path, Kind kind) {
    Close();
    path_ = path;
    kind_ = kind;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    // Rows reach the file when a run is handed over, not whenever a small buffer fills, so
    // that an abrupt end of the program leaves whole rows.
    // The C library takes a size only with a buffer of the caller's.
    buffer_.resize(kBufferBytes);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    const char* header =
        "picture,type,bytes,psnr_y,psnr_u,psnr_v,ssim_y,ssim_all,display_picture\n";
    if (kind == Kind::Encoding) {
        header = "run,picture,type,bytes,psnr_y,psnr_u,psnr_v,display_picture\n";
    } else if (kind == Kind::Prediction) {
        header =
            "picture,type,bytes,psnr_y,psnr_u,psnr_v,pred_total_ms,preprocessing_ms,"
            "mv_prediction_ms,temporal_ms,overlap_ms,hole_fill_ms,repeat_psnr_y,"
            "display_picture,measured_picture,ssim_y,ssim_all,repeat_ssim_y,repeat_ssim_all\n";
    }
    return std::fputs(header, file_) >= 0 && std::fflush(file_) == 0;
}

bool PictureCsv::Write(const Row& row) {
    if (file_ == nullptr) {
        return false;
    }
    std::array<char, 512> line{};
    size_t used = 0;
    if (kind_ == Kind::Encoding) {
        Append(line, &used, "%d,", row.run);
    }
    const char type[2] = {row.type, '\0'};
    Append(line, &used, "%d,%s,%lld", row.picture, type, static_cast<long long>(row.bytes));
    AppendPsnr(line, &used, row.psnrY);
    AppendPsnr(line, &used, row.psnrU);
    AppendPsnr(line, &used, row.psnrV);
    if (kind_ == Kind::Prediction) {
        const PredictionTimes& t = row.times;
        Append(line, &used, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", t.predTotalMs, t.preprocessingMs,
               t.mvPredictionMs, t.temporalMs, t.overlapMs, t.holeFillMs);
        AppendPsnr(line, &used, row.repeatPsnrY);
        AppendPosition(line, &used, row.displayPicture);
        AppendPosition(line, &used, row.measuredPicture);
    }
    if (kind_ != Kind::Encoding) {
        AppendSsim(line, &used, row.ssim);
    }
    if (kind_ == Kind::Prediction) {
        AppendSsim(line, &used, row.repeatSsim);
    } else if (kind_ == Kind::Decoding) {
        // A plain decoding brings its pictures out in display order.
        AppendPosition(line, &used, std::optional<int64_t>(row.picture));
    } else {
        AppendPosition(line, &used, row.displayPicture);
    }
    Append(line, &used, "\n");
    return std::fwrite(line.data(), 1, used, file_) == used;
}

bool PictureCsv::Flush() {
    return file_ == nullptr || std::fflush(file_) == 0;
}

bool PictureCsv::Close() {
    return CloseStdioFile(file_);
}

void SetDisplayPositionsOfCodingOrder(std::vector<PictureCsv::Row>& rows) {
    int64_t next = 0;
    // The reference picture coded last, still to be shown.
    PictureCsv::Row* waiting = nullptr;
    for (PictureCsv::Row& row : rows) {
        if (row.type == 'B') {
            row.displayPicture = next++;
            continue;
        }
        if (waiting != nullptr) {
            waiting->displayPicture = next++;
        }
        waiting = &row;
    }
    if (waiting != nullptr) {
        waiting->displayPicture = next;
    }
}
