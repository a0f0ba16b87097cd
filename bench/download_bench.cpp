// Download throughput of a large body from the loopback server: download_file
// against `curl -o` into the same directory, with each one's peak resident
// memory, so that a body held in memory would show as growth with the size.
// The calling window is there, so the figures include the session lookup and the
// progress each transfer reports to the window's indicator.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/invoke.h"
#include "services/http/curl_client.h"
#include "support/fake_app.h"
#include "support/http_server.h"
#include "support/temp_home.h"

extern char** environ;

namespace hv {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// This process's peak resident memory since the last reset, in MiB.
double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Setup {
  explicit Setup(std::uint64_t size) : url(server.url("/big")) {
    std::filesystem::create_directories(home.download_dir());
    app.downloads = home.download_dir();
    server.route("/big", {.generated_size = size});
  }
  test::TempHome home;
  test::FakeApp app;
  std::shared_ptr<test::FakeWindow> window = app.add_window("lumo");
  test::HttpServer server;
  std::string url;
  NameMemo names;  // outlives the downloads that hold names
  runtime::TaskPool tasks{2};
  http::CurlClient http;
  Services services{http, tasks, names};
};

void BM_download_file(benchmark::State& state) {
  auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
  Setup setup(size);
  reset_peak_rss();
  double base = peak_rss_mib();
  for (auto _ : state) {
    std::promise<std::optional<std::string>> reply;
    download_file(setup.app, setup.services, setup.window, {setup.url, "big.bin"},
                  [&](std::optional<std::string> error) { reply.set_value(std::move(error)); });
    if (auto error = reply.get_future().get()) state.SkipWithError(error->c_str());
    state.PauseTiming();
    std::filesystem::remove(setup.home.download_dir() / "big.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::uint64_t>(state.iterations()) * size));
  state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - base;
}

void BM_curl_cli(benchmark::State& state) {
  auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
  Setup setup(size);
  std::string output = (setup.home.download_dir() / "big.bin").string();
  double peak = 0;
  for (auto _ : state) {
    const char* argv[] = {"curl", "-s", "-o", output.c_str(), setup.url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start curl");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    peak = std::max(peak, static_cast<double>(usage.ru_maxrss) / 1024.0);
    state.PauseTiming();
    std::filesystem::remove(output);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<std::uint64_t>(state.iterations()) * size));
  state.counters["curl_peak_rss_MiB"] = peak;
}

BENCHMARK(BM_download_file)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_curl_cli)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hv

BENCHMARK_MAIN();
