/*
 * Puts off loading the HTTP engine until a request needs it, then forwards requests to it. The
 * first get passes through engine(), which calls load() under mutex_ and publishes the result in
 * engine_ready_; later calls read that pointer without locking. A failed load is remembered, and a
 * stop before any load prevents one.
 */
#include "services/http/module_client.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "base/warn.h"
#include "services/http/module.h"

namespace hv::http {
namespace {

// The module's file name, as the build names it.
constexpr const char* kModuleFile = HARBOVANE_HTTP_MODULE_FILE;

// What the dynamic loader last said went wrong on this thread, without the
// file's path that it may put first.
std::string loader_reason(const std::string& path) {
  const char* said = dlerror();
  std::string reason = said ? said : "the loader gives no reason";
  // The callers' messages already name the path: for "/x/m.so", "/x/m.so: cannot open" becomes
  // "cannot open".
  if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
  return reason;
}

std::string listed(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (const auto& folder : folders) list += (list.empty() ? "" : ", ") + folder.string();
  return list.empty() ? "(none)" : list;
}

}  // namespace

void ModuleClient::ModuleClose::operator()(void* module) const noexcept { dlclose(module); }

ModuleClient::ModuleClient(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

ModuleClient::~ModuleClient() { stop(); }

void ModuleClient::get(Request request, BodySink sink, Completion done) {
  // Acquire pairs with the release store in engine(), so a non-null pointer leads to a fully made
  // engine.
  StoppableClient* ready = engine_ready_.load(std::memory_order_acquire);
  if (!ready) {
    auto loaded = engine();
    if (!loaded) {
      // engine() has released mutex_ by now, so the completion may itself call get or stop.
      done(loaded.error());
      return;
    }
    ready = loaded.value();
  }
  ready->get(std::move(request), std::move(sink), std::move(done));
}

void ModuleClient::stop() {
  std::lock_guard lock(mutex_);
  // Set even when no engine exists, so that a later get fails instead of loading one.
  stopped_ = true;
  if (engine_) engine_->stop();
}

Result<StoppableClient*> ModuleClient::engine() {
  std::lock_guard lock(mutex_);
  // Threads that raced past the empty engine_ready_ queue on the lock; those after the first find
  // the engine here.
  if (engine_) return engine_.get();
  if (stopped_) return Error{"The request was cancelled: the HTTP client stopped"};
  if (failure_) return *failure_;
  if (auto loaded = load(); !loaded) {
    failure_ = Error{"Cannot make HTTP requests: " + loaded.error().message};
    warn(failure_->message);
    return *failure_;
  }
  engine_ready_.store(engine_.get(), std::memory_order_release);
  return engine_.get();
}

Result<void> ModuleClient::load() {
  const auto found = std::ranges::find_if(folders_, [](const std::filesystem::path& folder) {
    // With an error code, a folder that cannot be examined counts as not holding the module
    // instead of throwing.
    std::error_code error;
    return std::filesystem::exists(folder / kModuleFile, error);
  });
  if (found == folders_.end()) {
    return Error{std::string("the program's HTTP module ") + kModuleFile +
                 " is in none of the folders it is looked for in: " + listed(folders_)};
  }
  const auto path = (*found / kModuleFile).lexically_normal().string();
  // Kept in the process once loaded, also when the handle closes: libcurl and
  // the TLS libraries it brings are not made to be taken out of a process.
  std::unique_ptr<void, ModuleClose> module(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!module) return Error{"cannot load the program's HTTP module " + path + ": " + loader_reason(path)};
  // Clears any older error, so that loader_reason reports on the dlsym below.
  dlerror();
  auto entry = reinterpret_cast<ModuleEntry>(dlsym(module.get(), kModuleEntry));
  if (!entry) return Error{path + " is not this program's HTTP module: " + loader_reason(path)};
  std::string why;
  std::unique_ptr<StoppableClient> made(entry(&why));
  if (!made) return Error{"the HTTP module " + path + " failed: " + why};
  // Members are set only once everything has succeeded; an earlier return leaves both null.
  module_ = std::move(module);
  engine_ = std::move(made);
  return {};
}

}  // namespace hv::http
