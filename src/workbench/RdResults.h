#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/GopPattern.h"
#include "codec/XvidEncoderParams.h"
#include "workbench/Bjontegaard.h"

// The rate-distortion figures of one encoding run of a campaign.
struct RdRow {
    int32_t gop = 1;  // the GOP structure, counted from 1 as the report's "GoP: %02d"
    // The forced structure as PATTERN[:LENGTH] (no length: the whole sequence); empty when
    // the library chose every picture type.
    std::string pattern;
    std::optional<double> targetKbps;  // none without rate control
    double rateKbps = 0.0;
    double psnrY = 0.0;
    double psnrU = 0.0;
    double psnrV = 0.0;
    int32_t pictures = 0;
    std::string stream;  // the run's kept stream, empty when none is kept
    // Ended by Stop (or a cancel) before its source ended: its figures cover only the
    // pictures before, so it stands apart from the curves and their deltas.
    bool stopped = false;
};

// The runs of one GOP structure, in the order they ran.
struct RdCurve {
    int32_t gop = 1;
    std::string pattern;
    std::vector<RdPoint> points;
    // The runs of this structure ended by Stop, which are not among the points.
    int32_t stoppedRuns = 0;
};

// Bjontegaard deltas of one GOP structure against an anchor structure.
struct BdRow {
    int32_t gop = 1;
    std::string pattern;
    int32_t anchorGop = 1;
    std::string anchorPattern;
    BdFigure rate;
    BdFigure psnr;
    // Runs of the two structures ended by Stop and left out of these deltas.
    int32_t stoppedRunsLeftOut = 0;
};

// A forced structure as --gop takes it and RD.csv writes it: its letters, and ":LENGTH" when
// the length is not the whole sequence.
std::string GopPatternText(const GopPattern& pattern, int32_t length);

// The row of a finished run: its GOP structure (gopIndex counted from 0) and rate target
// as the encoder ran it, and its average rate and PSNR.
RdRow RdRowOfRun(int32_t gopIndex, const XvidEncoderParams& params, double rateKbps, double psnrY,
                 double psnrU, double psnrV, int32_t pictures);

// The curves of rows, one per GOP structure in the order each first appears; a run ended by
// Stop is counted, not drawn into its curve.
std::vector<RdCurve> CurvesOf(const std::vector<RdRow>& rows);

// Every curve after the first against the first: the deltas of a campaign.
std::vector<BdRow> BdAgainstFirst(const std::vector<RdCurve>& curves);
// Every curve of test against the curve of the same GOP structure in anchor: the deltas of
// two campaigns. A structure that anchor lacks gets a row that says so.
std::vector<BdRow> BdBetween(const std::vector<RdCurve>& anchor, const std::vector<RdCurve>& test);
