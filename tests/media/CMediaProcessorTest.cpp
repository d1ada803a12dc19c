/*
 * Pins down what CMediaProcessor answers when a subclass overrides nothing: bad samples are told
 * apart from unsupported operations, and the calls leave the samples alone.
 */
#include <gtest/gtest.h>

#include "media/CMediaProcessor.h"

namespace {

// Adds no overrides, so it can be created only while the base has no pure virtual methods.
class BareProcessor final : public CMediaProcessor {};

TEST(CMediaProcessor, BaseBodiesAnswerByTheValidityOfTheSamples) {
    BareProcessor processor;
    uint8_t in = 1;
    uint8_t out = 2;
    MediaSample valid{0, &in, 1};
    MediaSample output{0, &out, 1};
    MediaSample empty{0, &in, 0};
    // Left empty on purpose: Process still answers NotSupported with it, so this third sample is
    // not part of the validity check.
    MediaSample aux{};

    EXPECT_EQ(processor.Process(&valid, &output, &aux), NotSupported);
    EXPECT_EQ(processor.Process(&empty, &output, &aux), InvalidSample);
    EXPECT_EQ(processor.Transform(&valid, &output, 0, 0), NotSupported);
    EXPECT_EQ(processor.Transform(&valid, &empty, 0, 0), InvalidSample);

    // Both samples are valid, yet 0 followed by 1 is refused; 0 with 0 and 1 with 1 pass.
    EXPECT_EQ(processor.Decode(&valid, &output, 0, 1), InvalidSample);
    EXPECT_EQ(processor.Decode(&valid, &output, 0, 0), NotSupported);
    EXPECT_EQ(processor.Decode(&valid, &output, 1, 1), NotSupported);
    EXPECT_EQ(processor.Decode(&empty, &output, 1, 0), InvalidSample);

    // Nothing is touched by an unsupported operation.
    EXPECT_EQ(valid.data, &in);
    EXPECT_EQ(valid.length, 1);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 2);
}

TEST(CMediaProcessor, QueryStartAndLastFrameTypeOfTheBase) {
    BareProcessor processor;
    // Starts at 77 to show that a refused Query still overwrites the answer with 0.
    int32_t answer = 77;
    EXPECT_FALSE(processor.Query(3, &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(processor.Start(0));
    EXPECT_EQ(processor.LastFrameType(), nullptr);
    processor.Close();  // must do nothing on a processor that never opened
    processor.Spare();
}

}  // namespace
