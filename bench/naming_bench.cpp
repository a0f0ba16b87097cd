// A burst of saves under one name: each save takes the first free name
// (report.pdf, report-1.pdf, ...) and creates the file there, as a burst of
// download_file_by_binary calls does, through the program's NameMemo.
// Reports the time of the whole burst.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/naming.h"

namespace {

namespace fs = std::filesystem;

void same_name_burst(benchmark::State& state) {
  const auto saves = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    std::string pattern = (fs::temp_directory_path() / "harbovane-naming-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string wanted = (dir / "report.pdf").string();
    hv::NameMemo names;
    state.ResumeTiming();
    for (std::int64_t i = 0; i < saves; ++i) {
      const auto path = names.check_file_or_append(wanted);
      const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      if (fd < 0) {
        state.SkipWithError(("cannot create " + path).c_str());
        break;
      }
      ::close(fd);
    }
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["saves"] = static_cast<double>(saves);
}

}  // namespace

BENCHMARK(same_name_burst)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
