// Writing a coded stream of small pictures: the write-behind buffer against one host write
// per picture.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <vector>

#include "media/CEFileSys.h"

namespace {

// Each iteration opens the file anew, writes 1000 pictures of range(0) bytes and closes it; direct
// selects one host write per picture.
void WriteStream(benchmark::State& state, bool direct) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("stream.bin").toStdString();
    const auto pictureBytes = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> picture(static_cast<size_t>(pictureBytes), 0x5A);
    constexpr int kPictures = 1000;
    for (auto _ : state) {
        CEFileSys file(direct);
        file.Open(path, true);
        for (int i = 0; i < kPictures; ++i) {
            // Set again for every picture, because Write receives a pointer to it and may change
            // it.
            int32_t count = pictureBytes;
            file.Write(picture.data(), &count);
        }
        // Inside the timed loop, so that writing out what is still buffered counts too.
        file.Close();
    }
    // With 500-byte pictures an iteration accounts for 500000 bytes.
    state.SetBytesProcessed(state.iterations() * kPictures * pictureBytes);
}

void BM_BufferedWrites(benchmark::State& state) {
    WriteStream(state, false);
}
void BM_DirectWrites(benchmark::State& state) {
    WriteStream(state, true);
}

BENCHMARK(BM_BufferedWrites)->Arg(500)->Arg(5000);
BENCHMARK(BM_DirectWrites)->Arg(500)->Arg(5000);

}  // namespace
