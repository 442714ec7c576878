// What zevr-serve spends per JPEG frame before the payloader: reading the
// markers (every frame), and re-coding a frame with its own Huffman tables
// to the standard ones (only such frames).
//
//   zevr-bench-recode FRAME.jpg [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "huffman_recode.h"
#include "jpeg_layout.h"

namespace {

std::vector<std::uint8_t> frame;

void ReadLayout(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(zevr::serve::readJpegLayout(frame));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(ReadLayout);

void RecodeToStandardTables(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(zevr::serve::recodeToStandardTables(frame));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(RecodeToStandardTables)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zevr-bench-recode FRAME.jpg [benchmark options]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    frame.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (frame.empty() || !zevr::serve::readJpegLayout(frame).refusal.empty()) {
        std::fprintf(stderr, "zevr-bench-recode: %s is not a JPEG frame the payload carries\n", argv[1]);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
