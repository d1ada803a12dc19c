/*
 * Turns encoding runs into rows, rows into one curve per GOP structure, and pairs of curves into
 * Bjontegaard deltas. RdRowOfRun makes a row, CurvesOf groups rows by their GOP number, and
 * BdAgainstFirst or BdBetween chooses the pairs that Compare evaluates. Stopped runs travel along
 * as counts only, so the deltas can say how many they leave out.
 */
#include "workbench/RdResults.h"

#include <algorithm>

#include "workbench/StatisticsLog.h"

namespace {

std::string PatternText(const XvidEncoderParams& params) {
    return params.gopMode == 0 ? std::string()
                               : GopPatternText(params.gopPattern, params.gopLength);
}

BdRow Compare(const RdCurve& anchor, const RdCurve& test) {
    // The values follow the member order of BdRow. Both GOP numbers share a type, as do both
    // figures, so a swap would compile unnoticed.
    return {test.gop,
            test.pattern,
            anchor.gop,
            anchor.pattern,
            BdRatePercent(anchor.points, test.points),
            BdPsnrDb(anchor.points, test.points),
            anchor.stoppedRuns + test.stoppedRuns};
}

}  // namespace

std::string GopPatternText(const GopPattern& pattern, int32_t length) {
    std::string letters;
    // The letters end at the first empty entry or at the end of the pattern. With a length of 12,
    // IBBP becomes "IBBP:12"; with 0 it stays "IBBP".
    for (const int32_t entry : pattern) {
        if (entry == kGopEmptyEntry) {
            break;
        }
        letters.push_back(GopTraceLetter(entry));
    }
    return length > 0 ? letters + ":" + std::to_string(length) : letters;
}

RdRow RdRowOfRun(int32_t gopIndex, const XvidEncoderParams& params, double rateKbps, double psnrY,
                 double psnrU, double psnrV, int32_t pictures) {
    RdRow row;
    row.gop = gopIndex + 1;
    row.pattern = PatternText(params);
    // Without rate control the target stays absent. Otherwise bits become kilobits: 500000 gives
    // 500. The fields stream and stopped keep their defaults.
    if (params.singlePassMode != 0) {
        row.targetKbps = params.bitRates[0] / 1000.0;
    }
    row.rateKbps = rateKbps;
    row.psnrY = psnrY;
    row.psnrU = psnrU;
    row.psnrV = psnrV;
    row.pictures = pictures;
    return row;
}

std::vector<RdCurve> CurvesOf(const std::vector<RdRow>& rows) {
    std::vector<RdCurve> curves;
    for (const RdRow& row : rows) {
        auto curve = std::find_if(curves.begin(), curves.end(),
                                  [&row](const RdCurve& c) { return c.gop == row.gop; });
        if (curve == curves.end()) {
            // The curve is made before the run is judged, so a structure whose runs were all
            // stopped still has one, without points.
            curve = curves.insert(curves.end(), RdCurve{row.gop, row.pattern, {}});
        }
        if (row.stopped) {
            ++curve->stoppedRuns;
        } else {
            curve->points.push_back({row.rateKbps, row.psnrY});
        }
    }
    return curves;
}

std::vector<BdRow> BdAgainstFirst(const std::vector<RdCurve>& curves) {
    std::vector<BdRow> rows;
    // Starting at 1 keeps the anchor from being compared with itself, and with no curves front()
    // is not reached.
    for (size_t k = 1; k < curves.size(); ++k) {
        rows.push_back(Compare(curves.front(), curves[k]));
    }
    return rows;
}

std::vector<BdRow> BdBetween(const std::vector<RdCurve>& anchor, const std::vector<RdCurve>& test) {
    std::vector<BdRow> rows;
    for (const RdCurve& curve : test) {
        const auto match = std::find_if(anchor.begin(), anchor.end(),
                                        [&curve](const RdCurve& c) { return c.gop == curve.gop; });
        if (match != anchor.end()) {
            rows.push_back(Compare(*match, curve));
            continue;
        }
        const std::string why = "the anchor has no GOP structure " + std::to_string(curve.gop);
        rows.push_back(
            {curve.gop, curve.pattern, curve.gop, {}, {std::nullopt, why}, {std::nullopt, why}});
    }
    return rows;
}
