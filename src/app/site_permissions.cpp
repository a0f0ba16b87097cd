#include "app/site_permissions.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/ascii.h"
#include "shell/bridge_access.h"

namespace hv {
namespace {

using shell::PermissionKind;

// "scheme://host[:port]" -> "host[:port]", the port only when it is not the
// scheme's default: a page of another port is another origin, and the user
// must be able to tell which one asks.
std::string origin_name(std::string_view origin) {
  auto separator = origin.find("://");
  if (separator == std::string_view::npos) return std::string(origin);
  const auto scheme = origin.substr(0, separator);
  std::string_view name = origin.substr(separator + 3);
  const auto colon = name.rfind(':');
  // A colon with a "]" after it lies inside a bracketed IPv6 host and starts no port. With https,
  // "host:443" becomes "host", while "host:8443" stays whole.
  if (colon != std::string_view::npos && name.find(']', colon) == std::string_view::npos) {
    const auto port = name.substr(colon + 1);
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
      name = name.substr(0, colon);
  }
  return std::string(name);
}

bool has(const std::vector<PermissionKind>& kinds, PermissionKind kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

// A screen is shared for one request at a time, as browsers do: an allowance
// kept for later would let the page watch the screen whenever it likes.
bool remembers(PermissionKind kind, site_permissions::Decision decision) {
  // A refusal is kept for every kind. Stored decisions are put to this test too, so an Allow found
  // in the store for screen sharing still leads to a prompt.
  return kind != PermissionKind::ScreenSharing || decision == site_permissions::Decision::Deny;
}

// What a kind's answer is kept under: a frame's cookies are the page's to
// give per frame site ("storage-access:accounts.example").
std::string entry_name(PermissionKind kind, std::string_view frame_site) {
  std::string name(permission_kind_name(kind));
  if (kind == PermissionKind::StorageAccess) name += ':' + std::string(frame_site);
  return name;
}

}  // namespace

std::string_view permission_kind_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Notifications: return "notifications";
    case PermissionKind::Camera: return "camera";
    case PermissionKind::Microphone: return "microphone";
    case PermissionKind::ScreenSharing: return "screen-sharing";
    case PermissionKind::Geolocation: return "geolocation";
    case PermissionKind::ClipboardRead: return "clipboard-read";
    case PermissionKind::StorageAccess: return "storage-access";
  }
  return "unknown";
}

std::string permission_question(std::string_view origin, const std::vector<PermissionKind>& kinds,
                                std::string_view frame_site) {
  const auto name = origin_name(ascii_lower(origin));
  // WebKit asks for a frame's cookies on their own: the frame is who asks.
  if (has(kinds, PermissionKind::StorageAccess))
    return ascii_lower(frame_site) + " wants to use its cookies on " + name;
  std::vector<std::string> wants;
  if (has(kinds, PermissionKind::Notifications)) wants.push_back("send you notifications");
  if (has(kinds, PermissionKind::Camera) && has(kinds, PermissionKind::Microphone)) {
    wants.push_back("use your camera and microphone");
  } else if (has(kinds, PermissionKind::Camera)) {
    wants.push_back("use your camera");
  } else if (has(kinds, PermissionKind::Microphone)) {
    wants.push_back("use your microphone");
  }
  if (has(kinds, PermissionKind::ScreenSharing)) wants.push_back("share your screen");
  if (has(kinds, PermissionKind::Geolocation)) wants.push_back("know your location");
  if (has(kinds, PermissionKind::ClipboardRead)) wants.push_back("read your clipboard");
  std::string question = name + " wants to ";
  for (std::size_t i = 0; i < wants.size(); ++i) {
    if (i > 0) question += i + 1 == wants.size() ? " and " : ", ";
    question += wants[i];
  }
  return question;
}

SitePermissions::SitePermissions(std::vector<RemoteAccessRule> rules, site_permissions::Store store,
                                 std::function<void(const std::string&)> warn)
    : rules_(std::move(rules)), store_(std::move(store)), warn_(std::move(warn)) {}

bool SitePermissions::may_ask(std::string_view label, std::string_view origin) const {
  return shell::bridge_call_allowed(rules_, label, origin);
}

void SitePermissions::request(shell::Window& window, shell::PermissionRequest request) {
  const auto origin = ascii_lower(request.origin);
  const auto frame_site = ascii_lower(request.frame_site);
  // A frame whose site cannot be named cannot be asked about.
  const bool nameless = has(request.kinds, PermissionKind::StorageAccess) && frame_site.empty();
  if (request.kinds.empty() || nameless || !may_ask(window.label(), origin)) return request.respond(false);
  bool all_allowed = true;
  for (auto kind : request.kinds) {
    auto decision = store_.find(origin, entry_name(kind, frame_site));
    if (decision == site_permissions::Decision::Deny) return request.respond(false);
    if (decision != site_permissions::Decision::Allow || !remembers(kind, *decision)) all_allowed = false;
  }
  if (all_allowed) return request.respond(true);
  // A remembered answer holds at any time; a new question needs the user's
  // own action in the asking document, which a click on another document
  // passed on to it is not.
  if (!request.user_action || !request.user_action()) return request.respond(false);

  auto kinds = request.kinds;
  std::ranges::sort(kinds);
  // Each window asks for itself: a prompt in one window answers no page of another.
  std::string key = std::to_string(static_cast<std::uint64_t>(window.id())) + '\n' + origin;
  for (auto kind : kinds) key += '\n' + entry_name(kind, frame_site);
  auto& waiting = waiting_[key];
  waiting.push_back(std::move(request.respond));
  if (waiting.size() > 1) return;
  window.prompt_permission(
      permission_question(origin, kinds, frame_site),
      [weak = weak_from_this(), key, origin, kinds, frame_site](shell::PromptAnswer answer) {
        if (auto self = weak.lock()) self->answered(key, origin, kinds, frame_site, answer);
      });
}

void SitePermissions::answered(const std::string& key, const std::string& origin,
                               const std::vector<PermissionKind>& kinds, const std::string& frame_site,
                               shell::PromptAnswer answer) {
  auto found = waiting_.find(key);
  if (found == waiting_.end()) return;
  auto responders = std::move(found->second);
  waiting_.erase(found);
  const bool allowed = answer == shell::PromptAnswer::Allow;
  if (answer != shell::PromptAnswer::Dismissed) {
    const auto decision = allowed ? site_permissions::Decision::Allow : site_permissions::Decision::Deny;
    for (auto kind : kinds) {
      if (!remembers(kind, decision)) continue;
      if (auto saved = store_.remember(origin, entry_name(kind, frame_site), decision); !saved) {
        warn_("The permission answer for " + origin +
              " holds until the program ends, it could not be saved: " + saved.error().message);
      }
    }
  }
  for (auto& respond : responders) respond(allowed);
}

shell::PermissionState SitePermissions::state(shell::Window& window, std::string_view origin,
                                              PermissionKind kind) {
  const auto lower = ascii_lower(origin);
  if (!may_ask(window.label(), lower)) return shell::PermissionState::Denied;
  auto decision = store_.find(lower, permission_kind_name(kind));
  // Mirrors request: whatever would open a prompt there is reported as Prompt here.
  if (!decision || !remembers(kind, *decision)) return shell::PermissionState::Prompt;
  return *decision == site_permissions::Decision::Allow ? shell::PermissionState::Granted
                                                        : shell::PermissionState::Denied;
}

shell::NotificationOrigins SitePermissions::notification_origins() {
  shell::NotificationOrigins origins;
  for (auto& [origin, decision] : store_.all_of(permission_kind_name(PermissionKind::Notifications))) {
    // A host that is no longer configured keeps no allowance from an older build.
    const bool configured = std::ranges::any_of(rules_, [&](const RemoteAccessRule& rule) {
      // An origin counts as configured when at least one window label named in the rules may ask
      // for it.
      return std::ranges::any_of(rule.windows,
                                 [&](const std::string& label) { return may_ask(label, origin); });
    });
    if (decision == site_permissions::Decision::Allow && configured) {
      origins.allowed.push_back(origin);
    } else {
      // Takes stored refusals and also allowances whose origin the rules no longer cover.
      origins.denied.push_back(origin);
    }
  }
  return origins;
}

}  // namespace hv
