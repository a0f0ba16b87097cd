// The program's web process extension (WebKitGTK's web extension API, loaded
// by every web process of the program): reports to each web view what its
// documents do that WebKit's UI-process side does not say the document of:
// the user's key and button presses, and the calls that make requests
// (notifications, the clipboard), as they start and end. Each is named by the
// origin the document has in a script world of this extension's own, which
// page code cannot reach. It also tells the web context when a document first
// focuses a field the user types into (spell checking comes on then), and
// every document of every frame the page it is in, in the worlds of the
// window's scripts and of the bridge (told_page.h).

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "shell_gtk/web/extension/asking_frames_script.h"
#include "told_page.h"

namespace {

constexpr const char* kAsks = "harbovane-asks";
constexpr const char* kActed = "harbovane-acted";
constexpr const char* kEdits = "harbovane-edits";

struct Caller {
  WebKitWebExtension* extension;
  guint64 page;
  std::string origin;
};

WebKitScriptWorld* own_world() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("harbovane-frames");
  return world;
}

// The document's own origin ("null" for a sandboxed one), as a world of our
// own sees it.
std::string origin_of(WebKitFrame* frame) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, own_world());
  if (!context) return "";
  g_autoptr(JSCValue) global = jsc_context_get_global_object(context);
  g_autoptr(JSCValue) origin = jsc_value_object_get_property(global, "origin");
  if (!origin || !jsc_value_is_string(origin)) return "";
  g_autofree char* text = jsc_value_to_string(origin);
  return text ? text : "";
}

void send(Caller* caller, const char* name, GVariant* parameters) {
  g_autoptr(GVariant) owned = g_variant_ref_sink(parameters);
  WebKitWebPage* page = webkit_web_extension_get_page(caller->extension, caller->page);
  if (!page) return;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, owned), nullptr, nullptr, nullptr);
}

void announce_cb(const char* kind, gboolean begins, Caller* caller) {
  if (kind) send(caller, kAsks, g_variant_new("(ssb)", caller->origin.c_str(), kind, begins));
}

void report_cb(Caller* caller) { send(caller, kActed, g_variant_new("(s)", caller->origin.c_str())); }

void edits_cb(gpointer extension) {
  webkit_web_extension_send_message_to_context(static_cast<WebKitWebExtension*>(extension),
                                               webkit_user_message_new(kEdits, nullptr), nullptr, nullptr,
                                               nullptr);
}

Caller* new_caller(gpointer extension, WebKitWebPage* page, const std::string& origin) {
  return new Caller{static_cast<WebKitWebExtension*>(extension), webkit_web_page_get_id(page), origin};
}

void delete_caller(gpointer caller) { delete static_cast<Caller*>(caller); }

// Runs `script`, a function of one native function, in `context`.
void install(JSCContext* context, const char* script, const char* name, JSCValue* native) {
  g_autoptr(JSCValue) function = jsc_context_evaluate_with_source_uri(context, script, -1, name, 1);
  if (function && jsc_value_is_function(function)) {
    g_autoptr(JSCValue) done = jsc_value_function_call(function, JSC_TYPE_VALUE, native, G_TYPE_NONE);
  }
  // A page's exception cannot arise here: no page script has run yet.
  jsc_context_clear_exception(context);
}

void window_object_cleared_cb(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer extension) {
  const auto origin = origin_of(frame);
  if (origin.empty()) return;
  g_autoptr(JSCContext) own = webkit_frame_get_js_context_for_script_world(frame, own_world());
  g_autoptr(JSCValue) report =
      jsc_value_new_function(own, "report", G_CALLBACK(report_cb), new_caller(extension, page, origin),
                             delete_caller, G_TYPE_NONE, 0, G_TYPE_NONE);
  install(own, kUserInputScript, "harbovane://user-input.js", report);
  g_autoptr(JSCValue) edits = jsc_value_new_function(own, "edits", G_CALLBACK(edits_cb), extension, nullptr,
                                                     G_TYPE_NONE, 0, G_TYPE_NONE);
  install(own, kEditingScript, "harbovane://editing.js", edits);
  g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
  g_autoptr(JSCValue) announce = jsc_value_new_function(context, "announce", G_CALLBACK(announce_cb),
                                                        new_caller(extension, page, origin), delete_caller,
                                                        G_TYPE_NONE, 2, G_TYPE_STRING, G_TYPE_BOOLEAN);
  install(context, kAskingFramesScript, "harbovane://asking-frames.js", announce);
}

// WebKit clears a world's window object for each new document of a frame,
// before the world's user scripts run in it.
void tell_page_cb(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!context) return;
  g_autoptr(JSCValue) global = jsc_context_get_global_object(context);
  g_autoptr(JSCValue) told = jsc_value_new_number(context, static_cast<double>(webkit_web_page_get_id(page)));
  // Neither writable nor configurable: not even the world's own scripts change it.
  jsc_value_object_define_property_data(global, hv::shell::gtk::kToldPage, JSC_VALUE_PROPERTY_ENUMERABLE,
                                        told);
  jsc_context_clear_exception(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(window_object_cleared_cb), extension);
  // The worlds live as long as the process: WebKit finds them by name.
  for (const char* name : {hv::shell::gtk::kWindowWorld, hv::shell::gtk::kBridgeWorld}) {
    g_signal_connect(webkit_script_world_new_with_name(name), "window-object-cleared",
                     G_CALLBACK(tell_page_cb), nullptr);
  }
}
