#pragma once

// What a page may ask of the desktop, and how the program answers: the shell
// turns the web view's permission requests and permission-state queries into
// calls on a PermissionHandler, and shows the prompts the handler asks for.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::shell {

class Window;

enum class PermissionKind {
  Notifications,
  Camera,
  Microphone,
  ScreenSharing,
  Geolocation,
  ClipboardRead,
  StorageAccess,  // a frame of another site asks for its own cookies in the page
};

enum class PermissionState { Granted, Denied, Prompt };

// One request of a page: camera and microphone asked for together come as one
// request of two kinds.
struct PermissionRequest {
  // "scheme://host[:port]" of the document that asked; empty when it cannot
  // be told.
  std::string origin;
  std::vector<PermissionKind> kinds;
  // Answers the page; main thread, at most once. A request dropped unanswered
  // is denied.
  std::function<void(bool allowed)> respond;
  // StorageAccess: the site ("example.com") of the frame that asks; empty for
  // the other kinds, which the page's origin asks for itself.
  std::string frame_site;
  // Spends the user's unspent action in the asking document, for a new
  // prompt; whether it had one. Kinds that need no action always have one.
  std::function<bool()> user_action;
};

// The user's answer to a prompt; Dismissed when the page went away first.
enum class PromptAnswer { Allow, Deny, Dismissed };

// Origins whose notification permission the shell tells the web view at start.
struct NotificationOrigins {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

// The program's side of permissions; every member runs on the main thread.
class PermissionHandler {
 public:
  virtual ~PermissionHandler() = default;

  // Decides a page's request, now or after a prompt.
  virtual void request(Window& window, PermissionRequest request) = 0;
  // What navigator.permissions.query and Notification.permission report.
  virtual PermissionState state(Window& window, std::string_view origin, PermissionKind kind) = 0;
  // The remembered notification decisions, asked once before the first page.
  virtual NotificationOrigins notification_origins() = 0;
};

}  // namespace hv::shell
