#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "prediction/BlockFlagPlane.h"
#include "prediction/CandidateList.h"
#include "prediction/DecodedPicture.h"
#include "prediction/FramedGrid.h"
#include "prediction/GrowthFrontier.h"
#include "prediction/MacroblockMotion.h"
#include "prediction/MotionHistory.h"
#include "prediction/PaddedPlane.h"
#include "prediction/PatchSearch.h"
#include "prediction/PredictionSettings.h"
#include "prediction/PredictionTimes.h"
#include "prediction/RegionSideFiles.h"

// Motion preparations selected by PredictionSettings::mvAlgorithm.
enum MvAlgorithm : int32_t {
    MvExtrapolation = 0,
    MvCentroidSegments = 1,
    MvSegmentMedian = 2,
    MvNeighbourMedian = 3,
    MvRegionFiles = 4,
    MvSegmentMedianUnordered = 7,
};

// Predicts the picture framesAhead pictures after a decoded P-VOP from that picture and
// the motion coded for it.
//
// Use from a decoder:
//  - Construct once the picture size is known, with the macroblock grid (mbw x mbh, each
//    cut to kMaxMacroblocks), the displayed size (width x height, at most 16 mbw x
//    16 mbh), the decoder's settings and the program's MotionHistory, which must outlive
//    the engine. Every plane, grid and work table is allocated here; nothing is
//    allocated while predicting.
//  - After each decoded P-VOP call Predict with the decoded picture's planes (copied in,
//    so they may be unpadded), its mbw x mbh MacroblockMotion records in raster order and
//    the decode call's PredictionTimes block. It returns at once unless predictionMode
//    and framesAhead are both non-zero.
//  - Output predicted() (the displayed width x height of each plane matters) or copy it
//    with CopyPredictedI420.
//
// Vector components are expected within +-(1 << 20) half samples (the codec's range is
// far smaller); extrapolated vectors saturate at +-(1 << 30), and samples whose
// destination lies beyond a plane's margins are dropped.
//
// Region mode (MvRegionFiles) takes its motion from side files instead: hand the engine
// the program's RegionSideFiles with UseRegionSideFiles, and call OpenRegionSideFilesNext
// before the picture that is to open them anew. A picture whose block cannot be read goes
// out as decoded, and regionProblems() tells why.
class PredictionEngine {
public:
    // Twice the 8191 samples a side the codec can code: the draw tables pack a block's
    // row and column into one 32-bit word, and a hole's template must fit the patch
    // search (PatchSearch::kMaxSamples).
    static constexpr int32_t kMaxMacroblocks = 1024;

    PredictionEngine(int32_t mbw, int32_t mbh, int32_t width, int32_t height,
                     const PredictionSettings& settings, MotionHistory& history);

    // The decoder's entry per P-VOP: marks the picture as predicted, runs every step and
    // records the total and the last step's stage times in times (when given).
    void Predict(const DecodedPicture& picture, std::span<const MacroblockMotion> motion,
                 PredictionTimes* times);

    // Runs framesAhead steps; motion must hold mbw x mbh records. The stage times of the
    // last step go to times when it is given.
    void runPrediction(const DecodedPicture& picture, std::span<const MacroblockMotion> motion,
                       PredictionTimes* times = nullptr);

    // Writes the displayed predicted picture as planar Y, U, V without gaps:
    // width x height luma, then (width/2) x (height/2) per chroma plane.
    void CopyPredictedI420(std::span<uint8_t> destination) const;
    int32_t I420Size() const;
    // Writes the displayed predicted picture into three planes, each starting at its
    // top-left sample and advancing by its stride, which must hold the displayed width.
    void CopyPredictedTo(const PlaneTarget& y, const PlaneTarget& u, const PlaneTarget& v) const;

    // Stage operations, in the order a step runs them.
    void buildMotionField(std::span<const MacroblockMotion> motion);
    void saveHistory();
    void extrapolateFirstStep();
    void extrapolateFromHistory(int32_t step);
    void centroidSmooth();
    void traceMotionForward();
    int32_t segmentMotion();
    void orderSegmentsByMotion();
    // Each vector becomes the median of the list its inside neighbours give
    // (NeighbourCandidates); the medians are taken over the vectors as they were.
    void selectNeighbourMedians();
    void gatherSegmentCandidates();
    void gatherProjectedCandidates();
    void selectVectorMedians();
    void projectBlocks();
    void copyBlocks();
    void resolveOverlaps();
    void fillHoles();
    void readRegionInfo();
    void predictFromRegions();

    // Region mode's side files, which must outlive the engine, and the folder that holds
    // them; without files every region-mode picture goes out as decoded.
    void UseRegionSideFiles(RegionSideFiles* files, std::string sequenceFolder);
    void OpenRegionSideFilesNext() { openRegionFilesNext_ = true; }
    // What kept region mode from predicting, each kind of problem once, in the order met.
    const std::vector<std::string>& regionProblems() const { return regionProblems_; }
    // Pictures that region mode put out as decoded, and that it predicted.
    int32_t unpredictedRegionPictures() const { return unpredictedRegionPictures_; }
    int32_t predictedRegionPictures() const { return predictedRegionPictures_; }
    RegionTable& regionTable() { return regionTable_; }

    int32_t mbw() const { return mbw_; }
    int32_t mbh() const { return mbh_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const PredictionSettings& settings() const { return settings_; }

    PaddedPicture& predicted() { return predicted_; }
    const PaddedPicture& predicted() const { return predicted_; }
    PaddedPicture& reference() { return reference_; }
    PaddedPicture& filled() { return filled_; }
    // Each block's flags, at its own place, for the samples it found taken.
    BlockFlagPicture& overlap() { return overlap_; }
    PaddedPicture& labelPlane() { return labelPlane_; }
    PaddedPicture& background() { return background_; }
    // One vector per 8x8 luma block, indexed (block row, block column).
    FramedGrid<MotionVector>& blockMotion() { return blockMotion_; }
    // One vector per macroblock, indexed (macroblock row, macroblock column).
    FramedGrid<MotionVector>& chromaMotion() { return chromaMotion_; }
    // Entry (r, c) belongs to block (r, c); the frame lies at rows and columns -1 and the
    // grid size. -1 outside or unset, 0 intra, 1 unassigned, 2 and up segment numbers.
    FramedGrid<int32_t>& segmentLabels() { return segmentLabels_; }
    int32_t segmentCount() const { return segmentCount_; }
    void setSegmentCount(int32_t count) { segmentCount_ = count; }
    int32_t validBlockCount() const { return validBlockCount_; }
    void setValidBlockCount(int32_t count) { validBlockCount_ = count; }
    // The list that vector (r, c) of field and its neighbours inside the field give, in
    // the order in which they vote: the vector itself first.
    static void NeighbourCandidates(CandidateList& list, const FramedGrid<MotionVector>& field,
                                    int32_t r, int32_t c);
    // The lists of the segment medians (2 and 7) and of the neighbour medians (3) predicting
    // more than one step ahead; the other preparations have none.
    FramedGrid<CandidateList>& blockCandidates() { return blockCandidates_; }
    FramedGrid<CandidateList>& macroblockCandidates() { return macroblockCandidates_; }
    MotionHistory& motionHistory() { return history_; }

private:
    // Spreads from here on qualify no block as a seed.
    static constexpr int32_t kSpreadBound = 32767;
    // The value of a predicted sample, per plane, that no stage has written yet.
    static constexpr uint8_t kClearedSample[3] = {0, 128, 128};

    struct SegmentStats {
        double meanX = 0.0;
        double meanY = 0.0;
        int32_t count = 0;
    };
    struct Seed {
        int32_t row = 0;
        int32_t column = 0;
        int32_t spread = 0;
    };
    // The nearest neighbouring segment of a block, or segment 0 when there is none.
    struct NearestSegment {
        int32_t segment = 0;
        double distance = 0.0;
    };
    struct BlockPlacement {
        int32_t plane = 0;
        int32_t sourceX = 0;
        int32_t sourceY = 0;
        int32_t targetX = 0;
        int32_t targetY = 0;
    };

    void PrepareMotion(int32_t step, std::span<const MacroblockMotion> motion);
    bool HoleFillingCopiesInPlace() const;
    void OutputDecodedUnchanged(const DecodedPicture& picture);
    void CopyIntoReference(const DecodedPicture& picture);
    void ClearDisplayedArea();

    // Projection helpers.
    void SortForDrawing();
    // A block or macroblock to draw: its plane, its top-left sample and its vector.
    struct DrawnBlock {
        int32_t plane = 0;
        int32_t x = 0;
        int32_t y = 0;
        MotionVector v;
    };
    // Calls draw(block, ahead) for every block of a drawn label in drawing order, with
    // the block of the same plane that is drawn some draws later, when there is one, so
    // that its samples can be fetched into the cache in time.
    template <typename Draw>
    void DrawInSegmentOrder(const Draw& draw);
    // Places a block that reaches beyond the margins sample by sample, and blends the short
    // runs of samples whose landing place was taken.
    void PlaceBlockAtEdge(const BlockPlacement& block);
    void BlendOverlapRuns(const BlockPlacement& block);
    void CopyBlock(const BlockPlacement& block);
    void ClearUndrawnFlags();
    void RestoreClearedTargets(const BlockPlacement& block);
    void ResolveBlock(const BlockPlacement& block);
    void ResolveBlockAtEdge(const BlockPlacement& block);
    BlockPlacement ShiftedPlacement(int32_t plane, int32_t x, int32_t y, MotionVector v) const;

    // Hole filling helpers.
    void FillShortRowGaps(int32_t plane);
    void FillShortColumnGaps(int32_t plane);
    void FillRectangles(int32_t plane);
    std::pair<int32_t, int32_t> BestPatchSource(int32_t plane, int32_t row, int32_t column,
                                                int32_t width, int32_t height);

    // Region mode helpers.
    enum class RegionProblem { kRegionBlock, kBackground, kCount };
    void ReportRegionProblem(RegionProblem kind, const std::string& problem);
    void SubsampleRegionLabels();
    void RankRegions();
    void DrawRegion(int32_t region);
    void FillRegionHoles();
    void FillRegionHoleFrom(int32_t x, int32_t y);
    void FillShortChromaRowGaps();
    void FillChromaColumns();

    // Segmentation helpers.
    // A position names a block by its entry in the storage of the label grid, which the
    // motion field shares.
    int32_t SpreadAt(int32_t position) const;
    bool Seedable(int32_t position) const;
    void QueueSeeds();
    // Each block's spread as the queue of seeds found it, in raster order.
    std::span<int32_t> BlockSpreads();
    GrowthFrontier::LentTables SegmentationTables();
    bool FindSeed(Seed& seed);
    NearestSegment NearestNeighbourSegment(int32_t position) const;
    bool JoinNearest(int32_t position, const NearestSegment& nearest, double threshold);
    // Labels from lowestLabel to 1 may join: 1 while seeding, 0 in the final growth.
    static bool Growable(int32_t label, int32_t lowestLabel);
    void ExtendFrontier(int32_t block, int32_t position, int32_t segment, int32_t lowestLabel);
    // Where each segment's mean was when its frontier was last regrouped.
    std::span<double> RegroupAnchorX();
    std::span<double> RegroupAnchorY();
    bool FarFromSegment(int32_t segment, int32_t position);
    void RegroupFrontier(int32_t segment, int32_t lowestLabel);
    void CoverThreshold(int64_t threshold, int32_t lowestLabel);
    // nextThreshold is the one the pass after this one will use.
    int32_t GrowPass(int32_t threshold, int32_t nextThreshold, int32_t lowestLabel);
    int32_t Grow(int32_t threshold);
    int32_t NewSegment(const Seed& seed, int32_t id);
    void GrowUntilAssigned(int32_t t);
    void SetPictureLabels(int32_t label);
    void MergeSegments(int32_t count);
    void CollectAdjacentPairs(int32_t count);
    double SquaredMeanDistance(int32_t a, int32_t b) const;

    // Refinement helpers.
    void RegisterLanding(FramedGrid<CandidateList>& lists, MotionVector vector, int32_t x,
                         int32_t y);
    static void SelectMedian(const CandidateList& list, MotionVector& vector);

    int32_t mbw_;
    int32_t mbh_;
    int32_t width_;
    int32_t height_;
    PredictionSettings settings_;
    MotionHistory& history_;
    PredictionTimes* currentTimes_ = nullptr;

    PaddedPicture predicted_;
    PaddedPicture reference_;
    PaddedPicture filled_;
    BlockFlagPicture overlap_;
    PaddedPicture labelPlane_;
    PaddedPicture background_;
    FramedGrid<MotionVector> blockMotion_;
    FramedGrid<MotionVector> chromaMotion_;
    FramedGrid<int32_t> segmentLabels_;
    int32_t segmentCount_ = 0;
    int32_t validBlockCount_ = 0;
    FramedGrid<CandidateList> blockCandidates_;
    FramedGrid<CandidateList> macroblockCandidates_;

    // Work tables, sized once for the largest number of segments the grid can produce.
    FramedGrid<MotionVector> blockScratch_;
    FramedGrid<MotionVector> chromaScratch_;
    std::vector<SegmentStats> segmentStats_;
    std::vector<std::pair<int32_t, int32_t>> adjacentPairs_;
    std::vector<int32_t> labelCounts_;
    std::vector<double> labelSumX_;
    std::vector<double> labelSumY_;
    std::vector<int32_t> segmentOrder_;
    std::vector<uint8_t> columnGapLength_;
    // For each row of the plane whose holes are being filled, a bit per group of the column
    // pass's columns that holds a hole after the row pass: the column pass visits only
    // those groups and the ones below them, as the others hold no gap.
    std::vector<uint64_t> holeGroups_;
    size_t holeGroupWords_ = 0;
    PatchSearch patchSearch_;
    // The blocks able to seed at the start of a segmentation, by spread and then raster
    // order, are kept in segmentOrder_ and their spreads in drawOrder_; the growth borrows
    // the other draw tables, labelCounts_ and adjacentPairs_ (SegmentationTables) and
    // keeps its regroup anchors in labelSumX_ and labelSumY_, and the merge borrows
    // labelCounts_: each is rebuilt before every use of its own, so a segmentation takes
    // hardly more memory than before.
    std::vector<int32_t> spreadStart_;
    size_t seedCount_ = 0;
    size_t seedCursor_ = 0;
    GrowthFrontier frontier_;
    // The largest threshold the far parts of the frontiers are sorted for, and the
    // distance from a segment's regroup anchor beyond which a block is far.
    int64_t coveredThreshold_ = -1;
    double farReach_ = 0.0;
    std::vector<int64_t> segmentMagnitude_;
    // Blocks and macroblocks grouped by label, highest label first, raster order within.
    std::vector<int32_t> drawOrder_;
    std::vector<int32_t> drawStart_;
    std::vector<int32_t> drawEnd_;
    std::vector<int32_t> chromaDrawOrder_;
    std::vector<int32_t> chromaDrawStart_;
    std::vector<int32_t> chromaDrawEnd_;

    // Region mode.
    struct SamplePosition {
        int32_t x = 0;
        int32_t y = 0;
    };
    RegionSideFiles* regionFiles_ = nullptr;
    std::string sequenceFolder_;
    bool openRegionFilesNext_ = false;
    bool regionBlockRead_ = false;
    RegionTable regionTable_;
    // Region numbers by drawing rank; 0 where no region has the rank.
    std::array<int32_t, kRegionTableEntries> regionOfRank_{};
    std::array<bool, static_cast<size_t>(RegionProblem::kCount)> regionProblemSeen_{};
    std::vector<std::string> regionProblems_;
    int32_t unpredictedRegionPictures_ = 0;
    int32_t predictedRegionPictures_ = 0;
    // Hole filling's lists and visited map, allocated by the first region-mode picture.
    std::vector<SamplePosition> regionHole_;
    // A boundary sample by its index into the luma planes' storage, with its value.
    struct BoundarySample {
        int32_t index = 0;
        int32_t value = 0;
    };
    std::vector<BoundarySample> regionBoundary_;
    std::vector<uint8_t> regionVisited_;
    // Where each chroma column's unfilled run began, -1 when none is open.
    std::vector<int32_t> regionRunStart_;
};
