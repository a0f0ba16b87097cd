#include "shell_gtk/web/sandbox.h"

#include <string>

#include "base/warn.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";

// Why bubblewrap cannot make a sandbox here, or empty when it can: it is
// asked for one like WebKit's (every namespace), which takes a few
// milliseconds.
std::string sandbox_refusal() {
  for (const char* tool : {kBubblewrap, kDBusProxy}) {
    if (!g_file_test(tool, G_FILE_TEST_IS_EXECUTABLE)) return std::string(tool) + " is not installed";
  }
  const char* argv[] = {kBubblewrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                        "/bin/true", nullptr};
  g_autoptr(GError) error = nullptr;
  g_autofree char* output = nullptr;
  int status = 0;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                    nullptr, &output, &status, &error))
    return std::string("bubblewrap cannot be started: ") + error->message;
  if (!g_spawn_check_wait_status(status, &error)) {
    g_strstrip(output);
    return std::string("bubblewrap cannot make namespaces here (") + (*output ? output : error->message) +
           ")";
  }
  return {};
}

}  // namespace

void enable_sandbox(WebKitWebContext* context) {
  if (const auto refusal = sandbox_refusal(); !refusal.empty()) {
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
