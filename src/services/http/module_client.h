#pragma once

// The program's HTTP client. The libcurl engine (CurlClient) is a module of
// the program, loaded at the first request: a run that never downloads
// through the bridge loads neither libcurl nor the TLS and other libraries
// it brings, which would lengthen every start and take memory all day.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "services/http/client.h"

namespace hv::http {

class ModuleClient final : public StoppableClient {
 public:
  // The module file is looked for in `folders`, in order; the first that
  // holds it is loaded. Nothing is looked at before the first request.
  explicit ModuleClient(std::vector<std::filesystem::path> folders);
  // Stops, unless that was done already.
  ~ModuleClient() override;
  ModuleClient(const ModuleClient&) = delete;
  ModuleClient& operator=(const ModuleClient&) = delete;

  // The first request loads the module on the calling thread; the later ones
  // go to the engine directly. When the module cannot be found or loaded,
  // this request and every later one complete at once with an error that
  // says which file, where it was looked for and why; the log says so once.
  void get(Request request, BodySink sink, Completion done) override;
  using Client::get;

  // Stops the engine when it was loaded; loads nothing.
  void stop() override;

 private:
  struct ModuleClose {
    void operator()(void* module) const noexcept;
  };

  // The engine, loaded now unless it was; the failure to load it otherwise.
  Result<StoppableClient*> engine();
  // Finds and loads the module and makes the engine; with mutex_ held.
  Result<void> load();

  const std::vector<std::filesystem::path> folders_;
  std::atomic<StoppableClient*> engine_ready_{nullptr};
  std::mutex mutex_;
  std::optional<Error> failure_;  // guarded by mutex_
  bool stopped_ = false;          // guarded by mutex_
  // The engine goes before the module that holds its code.
  std::unique_ptr<void, ModuleClose> module_;  // guarded by mutex_
  std::unique_ptr<StoppableClient> engine_;    // guarded by mutex_
};

}  // namespace hv::http
