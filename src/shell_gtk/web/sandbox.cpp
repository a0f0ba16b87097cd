#include "shell_gtk/web/sandbox.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/warn.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";

// Whether bubblewrap can make a sandbox here: it is asked for one like
// WebKit's (every namespace), which takes from a few to some tens of
// milliseconds, so the question runs while the program starts and only its
// answer is waited for.
class SandboxProbe {
 public:
  SandboxProbe() {
    for (const char* tool : {kBubblewrap, kDBusProxy}) {
      if (!g_file_test(tool, G_FILE_TEST_IS_EXECUTABLE)) {
        refusal_ = std::string(tool) + " is not installed";
        return;
      }
    }
    const char* argv[] = {kBubblewrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                          "/bin/true", nullptr};
    g_autoptr(GError) error = nullptr;
    // Leaving the descriptors open lets GLib start it with posix_spawn: a fork
    // would copy the page tables of every library WebKit maps, some
    // milliseconds of every start. The probe runs only true and ends at once,
    // so a descriptor it inherits stays open no longer than that.
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<char**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                     G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
            nullptr, nullptr, &pid_, nullptr, nullptr, &error_fd_, &error)) {
      refusal_ = std::string("bubblewrap cannot be started: ") + error->message;
      pid_ = 0;
    }
  }
  ~SandboxProbe() { answer(); }
  SandboxProbe(const SandboxProbe&) = delete;
  SandboxProbe& operator=(const SandboxProbe&) = delete;

  // Why bubblewrap cannot make a sandbox here, or empty when it can.
  const std::string& answer() {
    if (pid_ == 0) return refusal_;
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = read(error_fd_, buffer, sizeof buffer)) != 0;) {
      if (got > 0) {
        output.append(buffer, static_cast<size_t>(got));
      } else if (errno != EINTR) {
        break;
      }
    }
    close(error_fd_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    g_spawn_close_pid(pid_);
    pid_ = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_check_wait_status(status, &error)) {
      while (!output.empty() && g_ascii_isspace(output.back())) output.pop_back();
      refusal_ =
          "bubblewrap cannot make namespaces here (" + (output.empty() ? error->message : output) + ")";
    }
    return refusal_;
  }

 private:
  GPid pid_ = 0;
  int error_fd_ = -1;
  std::string refusal_;
};

// The question start_sandbox_probe asked, until enable_sandbox takes its answer.
std::optional<SandboxProbe>& started_probe() {
  static std::optional<SandboxProbe> probe;
  return probe;
}

}  // namespace

void start_sandbox_probe() {
  if (!started_probe()) started_probe().emplace();
}

void enable_sandbox(WebKitWebContext* context) {
  if (!started_probe()) started_probe().emplace();
  const std::string refusal = started_probe()->answer();
  started_probe().reset();
  if (!refusal.empty()) {
    warn("pages run without WebKit's sandbox: " + refusal);
    return;
  }
  // Nothing of the user's is added: WebKit names its own folders of the
  // website data and cache, the display and the filtered bus itself, hands
  // the page the files the user chooses, and writes downloads from its
  // network process, which runs outside.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace hv::shell::gtk
