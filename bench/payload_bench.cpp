// Decoding the byte payload of download_file_by_binary: a page sends a file as
// a JSON array with one number per byte, so a 16 MiB file is about 60 MB of
// JSON text. Reports the rate in bytes of JSON text per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "app/payload.h"

namespace {

std::string binary_payload(std::size_t count) {
  std::mt19937 random(42);
  std::string text = R"({"params":{"name":"x","filename":"x.bin","binary":[)";
  text.reserve(text.size() + count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(random() % 256);
  }
  text += "]}}";
  return text;
}

void decode_binary_payload(benchmark::State& state) {
  const auto text = binary_payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto params = hv::decode_binary_download_args("download_file_by_binary", text);
    if (!params) state.SkipWithError(params.error().message.c_str());
    benchmark::DoNotOptimize(params);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["elements"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(decode_binary_payload)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
