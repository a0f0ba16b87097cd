/*
 * Builds the application's web context, either in memory only or with its website data and cookies
 * in folders derived from the identifier, and registers the program's content scheme on it before
 * handing it out.
 */
#include "shell_gtk/web_context.h"

#include <string>

#include "shell_gtk/content_scheme.h"
#include "shell_gtk/paths.h"

namespace hv::shell::gtk {

GObjectPtr<WebKitWebContext> create_web_context(std::string_view identifier, WebsiteData website_data) {
  if (website_data == WebsiteData::Ephemeral) {
    // Returns before any folder is worked out, so the identifier plays no part in an ephemeral
    // context.
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
    register_content_scheme(context.get());
    return context;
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
  // The context takes a reference of its own to the data manager, so the local one may go when
  // this function returns.
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
  register_content_scheme(context.get());
  return context;
}

}  // namespace hv::shell::gtk
