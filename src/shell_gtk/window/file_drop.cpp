#include "shell_gtk/window/file_drop.h"

#include <glib/gstdio.h>

#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kHandlerName = "fileDrop";

// A page asks for the files as it gets the drop, at once; a drag left lying
// for longer gives nothing.
constexpr std::int64_t kFreshMicroseconds = 60 * G_USEC_PER_SEC;

// The most a drop hands the page, in all: the files go through memory, as text.
constexpr gsize kMaxBytes = gsize{256} << 20;

}  // namespace

FileDrop::FileDrop(WebKitWebView* view, WebKitUserContentManager* manager,
                   std::shared_ptr<DraggedFiles> dragged)
    : view_(view),
      dragged_(std::move(dragged)),
      script_(manager, kHandlerName, "file_drop.js", "handing the page the files dropped on it",
              [this](JSCValue* message, WebKitScriptMessageReply* reply) { give_files(message, reply); }) {
  // After WebKit's own handler, which takes the data for the page.
  g_signal_connect_after(view_, "drag-data-received", G_CALLBACK(data_received_cb), this);
}

FileDrop::~FileDrop() { g_signal_handlers_disconnect_by_data(view_, this); }

void FileDrop::data_received_cb(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                guint, guint, gpointer self) {
  guard_callback("reading the files dragged onto the page", [&] {
    auto& drop = *static_cast<FileDrop*>(self);
    if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
    auto& dragged = *drop.dragged_;
    dragged.paths.clear();
    // A drag that began in the program, where a page may have named any file, gives none.
    if (gtk_drag_get_source_widget(context)) return;
    // Read from the bytes, as WebKit reads the list.
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    if (!bytes || length <= 0) return;
    const std::string list(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    g_auto(GStrv) uris = g_uri_list_extract_uris(list.c_str());
    for (gchar** uri = uris; uri && *uri; ++uri) {
      GMallocPtr<gchar> path(g_filename_from_uri(*uri, nullptr, nullptr));
      if (path) dragged.paths.emplace_back(path.get());
    }
    dragged.at = g_get_monotonic_time();
  });
}

void FileDrop::give_files(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  auto paths = std::exchange(dragged_->paths, {});
  if (g_get_monotonic_time() - dragged_->at > kFreshMicroseconds) paths.clear();
  GObjectPtr<JSCValue> files(jsc_value_new_array(context, G_TYPE_NONE));
  guint index = 0;
  gsize total = 0;
  for (const auto& path : paths) {
    // Only regular files, within what is left of the drop's allowance: the
    // size is read before the bytes.
    GStatBuf status{};
    if (g_stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      warn("cannot hand the page the dropped file " + path + ": it is not a regular file");
      continue;
    }
    if (total + static_cast<gsize>(status.st_size) > kMaxBytes) {
      warn("cannot hand the page the dropped file " + path + ": the drop holds more than 256 MiB");
      continue;
    }
    gchar* read = nullptr;
    gsize size = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(path.c_str(), &read, &size, &error)) {
      warn("cannot hand the page the dropped file " + path + ": " + error->message);
      continue;
    }
    GMallocPtr<gchar> contents(read);
    total += size;
    GMallocPtr<gchar> name(g_path_get_basename(path.c_str()));
    GMallocPtr<gchar> content_type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    GMallocPtr<gchar> mime(content_type ? g_content_type_get_mime_type(content_type.get()) : nullptr);
    const double modified = static_cast<double>(status.st_mtime) * 1000;
    GObjectPtr<JSCValue> file(jsc_value_new_object(context, nullptr, nullptr));
    // As base64 text: WebKit hands a reply to the page as JSON, which has no bytes.
    GMallocPtr<gchar> encoded(g_base64_encode(reinterpret_cast<const guchar*>(contents.get()), size));
    contents.reset();
    GObjectPtr<JSCValue> data(jsc_value_new_string(context, encoded.get()));
    GObjectPtr<JSCValue> name_value(jsc_value_new_string(context, name.get()));
    GObjectPtr<JSCValue> type_value(jsc_value_new_string(context, mime ? mime.get() : ""));
    GObjectPtr<JSCValue> modified_value(jsc_value_new_number(context, modified));
    jsc_value_object_set_property(file.get(), "data", data.get());
    jsc_value_object_set_property(file.get(), "name", name_value.get());
    jsc_value_object_set_property(file.get(), "type", type_value.get());
    jsc_value_object_set_property(file.get(), "lastModified", modified_value.get());
    jsc_value_object_set_property_at_index(files.get(), index++, file.get());
  }
  webkit_script_message_reply_return_value(reply, files.get());
}

}  // namespace hv::shell::gtk
