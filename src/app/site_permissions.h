#pragma once

// Who may ask for what: pages of the configured host (and the program's own
// origin) get a prompt for notifications, camera, microphone, screen sharing,
// location, clipboard reading and the cookies of a frame of another site in
// them (a sign-in frame), and the answer is remembered per origin and kind,
// the frame's site being part of the kind; every other page is denied without
// a prompt. A remembered answer holds whenever the origin asks; a prompt is
// shown only on the user's own action in the asking document.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/site_permissions/store.h"
#include "shell/permission.h"
#include "shell/settings.h"
#include "shell/window.h"

namespace hv {

// The kind's name in the permission file ("notifications", "camera", ...).
std::string_view permission_kind_name(shell::PermissionKind kind);

// The prompt's question, e.g. "localhost wants to use your camera and microphone",
// or for a frame of `frame_site` that asks for its cookies,
// "accounts.example wants to use its cookies on localhost".
std::string permission_question(std::string_view origin, const std::vector<shell::PermissionKind>& kinds,
                                std::string_view frame_site = {});

class SitePermissions : public shell::PermissionHandler,
                        public std::enable_shared_from_this<SitePermissions> {
 public:
  // `warn` hears of answers that could not be written down.
  SitePermissions(std::vector<RemoteAccessRule> rules, site_permissions::Store store,
                  std::function<void(const std::string&)> warn);

  void request(shell::Window& window, shell::PermissionRequest request) override;
  shell::PermissionState state(shell::Window& window, std::string_view origin,
                               shell::PermissionKind kind) override;
  shell::NotificationOrigins notification_origins() override;

 private:
  bool may_ask(std::string_view label, std::string_view origin) const;
  void answered(const std::string& key, const std::string& origin,
                const std::vector<shell::PermissionKind>& kinds, const std::string& frame_site,
                shell::PromptAnswer answer);

  std::vector<RemoteAccessRule> rules_;
  site_permissions::Store store_;
  std::function<void(const std::string&)> warn_;
  // Requests waiting for a prompt, by window, origin and kinds: a page that
  // asks again meanwhile gets the same answer instead of a second prompt.
  std::map<std::string, std::vector<std::function<void(bool)>>> waiting_;
};

}  // namespace hv
