#include "shell_gtk/web/web_context.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/paths.h"
#include "shell_gtk/web/content_scheme.h"
#include "shell_gtk/web/sandbox.h"

namespace hv::shell::gtk {
namespace {

// The languages of the user's locale as spelling dictionaries name them
// ("en_US", "en"), English when the locale names none.
std::vector<std::string> locale_languages() {
  std::vector<std::string> languages;
  for (const char* const* name = g_get_language_names(); *name; ++name) {
    const std::string_view language(*name);
    if (language == "C" || language == "POSIX" || language.find_first_of(".@") != std::string_view::npos)
      continue;
    languages.emplace_back(language);
  }
  if (languages.empty()) languages.emplace_back("en_US");
  return languages;
}

// Spell checking in the locale's language, off when no dictionary for it is
// installed: WebKit drops a language it has no dictionary for, so what it
// kept tells.
void enable_spell_checking(WebKitWebContext* context) {
  const auto languages = locale_languages();
  std::vector<const char*> names;
  for (const auto& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  const char* const* kept = webkit_web_context_get_spell_checking_languages(context);
  if (!kept || !*kept) webkit_web_context_set_spell_checking_enabled(context, FALSE);
}

// A frame of another site gets its cookies only when the user lets it
// (document.requestStorageAccess(), put to the user as a permission request):
// WebKit blocks third-party cookies, and raises that request, only with its
// tracking prevention on; without it every frame has its cookies unasked.
void block_third_party_cookies(WebKitWebContext* context) {
  webkit_website_data_manager_set_itp_enabled(webkit_web_context_get_website_data_manager(context), TRUE);
}

// Every web process loads the program's extension, which tells each window
// which document asks for notifications, the clipboard or a window and
// whether the user acted there; without it those requests are refused, as
// their asker cannot be told.
void load_web_extensions(WebKitWebContext* context) {
  if (auto dir = web_extensions_dir()) {
    webkit_web_context_set_web_extensions_directory(context, dir->c_str());
  } else {
    warn(std::string("The program's web process extension was not found next to the program or in its "
                     "package; the window says: ") +
         kWithoutWebExtensionNotice);
  }
}

// A context whose web processes are held to `memory`.
GObjectPtr<WebKitWebContext> new_context(WebKitWebsiteDataManager* data, const WebProcessMemory& memory) {
  g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, memory.limit_mib);
  // Ended at the limit itself; the freeing starts at WebKit's own fractions of it.
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, memory.check_seconds);
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", pressure, nullptr)));
  enable_sandbox(context.get());
  block_third_party_cookies(context.get());
  load_web_extensions(context.get());
  register_content_scheme(context.get());
  return context;
}

}  // namespace

WebProcessMemory app_web_process_memory() {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const auto pages = sysconf(_SC_PHYS_PAGES);
  const auto page_size = sysconf(_SC_PAGE_SIZE);
  const std::uint64_t memory_mib =
      pages > 0 && page_size > 0
          ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / kMiB
          : 4096;
  return WebProcessMemory{.limit_mib =
                              static_cast<unsigned>(std::clamp<std::uint64_t>(memory_mib / 4, 1024, 3072))};
}

void enable_spell_checking_when_idle(WebKitWebContext* context) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        guard_callback("enabling spell checking", [&] { enable_spell_checking(WEBKIT_WEB_CONTEXT(data)); });
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

GObjectPtr<WebKitWebContext> create_web_context(std::string_view identifier, WebsiteData website_data,
                                                WebProcessMemory memory) {
  if (website_data == WebsiteData::Ephemeral) {
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
    return new_context(data.get(), memory);
  }
  const std::string data_dir = website_data_dir(identifier).string();
  const std::string cache_dir = website_cache_dir(identifier).string();
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  // WebKitGTK keeps cookies in memory unless told where to store them; logins
  // must survive a restart as they do in a browser.
  const std::string cookies = data_dir + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return new_context(data.get(), memory);
}

}  // namespace hv::shell::gtk
