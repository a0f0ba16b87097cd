#include "shell_gtk/window/context_menu.h"

#include <gio/gio.h>

#include <string>
#include <vector>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/desktop/open_outside.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

using Items = std::vector<GObjectPtr<WebKitContextMenuItem>>;

bool opens_another_window(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return true;
    default: return false;
  }
}

// A link is saved when it names something on the web, or data the page
// carries; a file: link would copy the user's own files into Downloads.
bool saved_as_link(const char* uri) {
  GMallocPtr<char> scheme(g_uri_parse_scheme(uri));
  return scheme &&
         (g_ascii_strcasecmp(scheme.get(), "http") == 0 || g_ascii_strcasecmp(scheme.get(), "https") == 0 ||
          g_ascii_strcasecmp(scheme.get(), "data") == 0);
}

void open_in_browser_cb(GSimpleAction*, GVariant* target, gpointer) {
  guard_callback("opening a link in the browser", [&] {
    open_outside(g_variant_get_string(target, nullptr), [](Result<void> done) {
      if (!done) warn(done.error().message);
    });
  });
}

void save_cb(GSimpleAction*, GVariant* target, gpointer view) {
  // WebKit's own download goes to the program's download handler, which
  // picks a free name in Downloads and tells the user; the site's cookies
  // apply, and blob: and data: images are saved too.
  guard_callback("saving from the context menu", [&] {
    GObjectPtr<WebKitDownload> download(
        webkit_web_view_download_uri(WEBKIT_WEB_VIEW(view), g_variant_get_string(target, nullptr)));
  });
}

// An entry that runs `activate` on `view` with `uri`.
GObjectPtr<WebKitContextMenuItem> uri_item(WebKitWebView* view, const char* name, const char* label,
                                           const char* uri, GCallback activate) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name, G_VARIANT_TYPE_STRING));
  g_signal_connect_object(action.get(), "activate", activate, view, GConnectFlags{});
  auto* item =
      webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, g_variant_new_string(uri));
  return GObjectPtr<WebKitContextMenuItem>(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(item)));
}

// The entries that stand in for WebKit's `action`, or none to keep it.
bool replace(WebKitWebView* view, WebKitHitTestResult* hit, WebKitContextMenuAction action, Items& out) {
  if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    if (link && may_open_outside(link)) {
      out.push_back(
          uri_item(view, "open-in-browser", kOpenLinkInBrowser, link, G_CALLBACK(open_in_browser_cb)));
    }
    return true;
  }
  if (action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    if (link && saved_as_link(link)) {
      out.push_back(uri_item(view, "save-link", kSaveLink, link, G_CALLBACK(save_cb)));
    }
    return true;
  }
  if (action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK) {
    if (const char* image = webkit_hit_test_result_get_image_uri(hit)) {
      out.push_back(uri_item(view, "save-image", kSaveImage, image, G_CALLBACK(save_cb)));
    }
    return true;
  }
#ifdef NDEBUG
  if (action == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) return true;
#endif
  return opens_another_window(action);
}

bool is_separator(WebKitContextMenuItem* item) {
  return webkit_context_menu_item_is_separator(item) != FALSE;
}

gboolean context_menu_cb(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  guard_callback("trimming the context menu", [&] {
    Items kept;
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
      auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
      if (is_separator(item)) {
        // No separator at the top or twice in a row.
        if (!kept.empty() && !is_separator(kept.back().get())) kept.push_back(retain(item));
        continue;
      }
      if (!replace(view, hit, webkit_context_menu_item_get_stock_action(item), kept))
        kept.push_back(retain(item));
    }
    while (!kept.empty() && is_separator(kept.back().get())) kept.pop_back();
    webkit_context_menu_remove_all(menu);
    for (auto& item : kept) webkit_context_menu_append(menu, item.get());
  });
  return FALSE;
}

}  // namespace

void install_context_menu(WebKitWebView* view) {
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
#endif
  g_signal_connect(view, "context-menu", G_CALLBACK(context_menu_cb), nullptr);
}

}  // namespace hv::shell::gtk
