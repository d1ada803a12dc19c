#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/StreamSignature.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(StreamSignature, ElementaryStreamsAreToldFromOtherSyntaxesByTheirFirstStartCode) {
    using namespace std::string_literals;
    const struct {
        std::string head;
        bool elementary;
    } cases[] = {
        {"\x00\x00\x01\xB0\xF5"s, true},   // visual object sequence, as our encoder writes
        {"\x00\x00\x01\xB5\x09"s, true},   // visual object
        {"\x00\x00\x01\xB6\x10"s, true},   // a VOP: a stream whose headers were left out
        {"\x00\x00\x01\x20\x00"s, false},  // a layer header first: the demuxer decides
        {"\x00\x00\x01\xB3\x16"s, false},  // an MPEG-1 or MPEG-2 sequence header
        {"\x00\x00\x01\xBA\x44"s, false},  // an MPEG program stream
        {"\x00\x00\x00\x01\x67"s, false},  // H.264
        {"\x00\x00\x01"s, false},          // cut before the start code's value
        {""s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartsAsMpeg4ElementaryStream(Bytes(c.head)), c.elementary)
            << testing::PrintToString(c.head);
    }
}

TEST(StreamSignature, ContainersAreNamedByTheirSignature) {
    using namespace std::string_literals;
    std::string transport(189, '\0');
    transport[0] = transport[188] = '\x47';
    const struct {
        std::string head;
        std::string container;
    } cases[] = {
        {"\x00\x00\x00\x20"
         "ftypisom"s,
         "MP4"},
        {"\x00\x00\x00\x08"
         "moov"s,
         "MP4"},
        {"RIFF\x10\x00\x00\x00"
         "AVI LIST"s,
         "AVI"},
        {"RIFF\x10\x00\x00\x00"
         "WAVEfmt "s,
         ""},  // a RIFF file of sound
        {"\x1A\x45\xDF\xA3\x01"s, "Matroska"},
        {"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6"s, "ASF"},
        {"\x00\x00\x01\xBA\x44"s, "MPEG program stream"},
        {transport, "MPEG transport stream"},
        {transport.substr(0, 188), ""},  // one packet start alone tells nothing
        {"FLV\x01"s, "FLV"},
        {"OggS\x00"s, "Ogg"},
        {"\x00\x00\x01\xB0\xF5"s, ""},
        {"\x00\x00\x00"s, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerSignature(Bytes(c.head)), c.container) << testing::PrintToString(c.head);
    }
}

}  // namespace
