#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codec/Ssim.h"
#include "prediction/PredictionTimes.h"

// Per-picture figures of a job's runs as comma-separated values, one row per picture that
// reached the output: the run (encoding only), the picture's index in its run, its coded
// type letter, its coded bytes, and its PSNR per plane (empty when the picture was not
// measured); prediction runs add the picture's stage times in milliseconds, its luma
// PSNR as frame repeat, and where in display order the picture stands and the reference
// picture it was measured against lies (empty where not known or not measured). Decoding
// runs end with the structural similarity of the picture (and for prediction runs of frame
// repeat), luma and all planes. Encoding and plain decoding runs end with where the picture
// stands in display order, which joins the rows of an encoding (in coding order) with those
// of a decoding (in display order, or in decoding order when predicting).
class PictureCsv {
public:
    enum class Kind { Encoding, Decoding, Prediction };

    struct Row {
        int32_t run = 0;
        int32_t picture = 0;
        char type = '\0';  // '\0' when the codec did not say
        // The coded bytes of the picture: those the encoder wrote, or those the decoder read
        // for it.
        int64_t bytes = 0;
        std::optional<float> psnrY, psnrU, psnrV;
        PredictionTimes times;
        // Prediction runs: the luma PSNR the decoded P-VOP itself has against the reference
        // the prediction was measured with.
        std::optional<double> repeatPsnrY;
        // Display positions of the picture and, in prediction runs, of the reference picture
        // the row was measured against. A plain decoding's pictures come out in display
        // order, so there the picture's index is its display position.
        std::optional<int64_t> displayPicture, measuredPicture;
        // Decoding runs: the structural similarity to the reference picture, luma and all
        // planes; prediction runs also that of frame repeat.
        std::optional<PictureSsim> ssim, repeatSsim;
    };

    PictureCsv() = default;
    PictureCsv(const PictureCsv&) = delete;
    PictureCsv& operator=(const PictureCsv&) = delete;
    ~PictureCsv();

    // The file beside the report for encoding campaigns.
    static std::string EncodingPathBeside(const std::string& destinationPath);
    // The file beside the destination for decoding runs ("Frames.csv" without one).
    static std::string DecodingPathFor(const std::string& destinationPath);

    // Creates the file and writes the column names; false when it cannot be created.
    bool Create(const std::string& path, Kind kind);
    // false when the host refused the row.
    bool Write(const Row& row);
    // Puts the rows so far into the file, whole; false when the host refused them.
    bool Flush();
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    // The stream's buffer, which outlives it.
    std::vector<char> buffer_;
    Kind kind_ = Kind::Encoding;
    std::string path_;
};

// Sets the display position of every row of one encoding run, in coding order: a B-picture
// is shown before the reference picture coded ahead of it, and a reference picture after
// the B-pictures coded behind it.
void SetDisplayPositionsOfCodingOrder(std::vector<PictureCsv::Row>& rows);
