/*
 * Puts an icon with a small menu into the desktop's tray by exporting two D-Bus objects and
 * announcing them to the tray's watcher. The constructor starts watching; once a host is there,
 * register_with_watcher exports and announces. From then on the tray drives the code: it reads
 * properties, and its clicks arrive as method calls that end in toggle_window or the quit action.
 * The other way, a followed window that is shown or hidden raises the menu's revision and has the
 * tray read it again. Callbacks carry a bare Tray pointer, so the destructor has to cancel,
 * disconnect and unsubscribe.
 */
#include "shell_gtk/desktop/tray.h"

#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/cancelled.h"
#include "shell_gtk/desktop/activation.h"

namespace hv::shell::gtk {
namespace {

// The watcher's interface has the same name as its bus name, so this constant is passed for both.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Hosts learn this path from the item's Menu property, so the two have to agree.
constexpr const char* kMenuPath = "/MenuBar";
// Marks a window the tray hid, until it is shown again.
constexpr const char* kHiddenKey = "hv-hidden-to-tray";

// GDBus checks incoming calls against this description and itself answers unknown members or wrong
// argument types with an error. The handlers below rely on that: they unpack arguments without
// checking them, and let their last return stand for the one name left over. A member added here
// needs a branch there, and replies must match the "out" types.
constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  </interface>
</node>)xml";

// The menu: its root and two items.
constexpr int kRoot = 0;
// The tray sends these ids back in Event and GetProperty, so an entry must keep its id from one
// layout to the next.
constexpr int kShowHide = 1;
constexpr int kQuit = 2;
// Read by GetGroupProperties only. A new entry also has to go into the list in layout(), into
// item_properties() and into menu_event().
constexpr int kItems[] = {kRoot, kShowHide, kQuit};

// Parsed on first use and kept for good, since the interface descriptions looked up in it belong
// to it.
GDBusNodeInfo* interfaces() {
  static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  return info;
}

// The window icons as StatusNotifierItem pixmaps: ARGB, 32 bits in network
// byte order.
GVariant* icon_pixmaps() {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  // The list is the caller's to free, but the pixbufs in it are not, hence the plain g_list_free
  // at the end.
  GList* icons = gtk_window_get_default_icon_list();
  for (GList* item = icons; item; item = item->next) {
    // Gives a new pixbuf with four channels even if the icon already has alpha, so the loop can
    // count on 4 bytes a pixel, and the copy can be released without touching GTK's icon.
    GdkPixbuf* icon = gdk_pixbuf_add_alpha(GDK_PIXBUF(item->data), FALSE, 0, 0, 0);
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    // Rows may be padded, so a row starts at y * stride, not at y * width * 4.
    const int stride = gdk_pixbuf_get_rowstride(icon);
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    GByteArray* argb = g_byte_array_sized_new(static_cast<guint>(width * height * 4));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const guchar* rgba = pixels + y * stride + x * 4;
        // Alpha moves from last to first: red 0x11, green 0x22, blue 0x33, alpha 0xFF becomes the
        // bytes FF 11 22 33. Writing single bytes gives network order on any machine.
        const guchar pixel[] = {rgba[3], rgba[0], rgba[1], rgba[2]};
        g_byte_array_append(argb, pixel, sizeof pixel);
      }
    }
    GBytes* bytes = g_byte_array_free_to_bytes(argb);
    // The new variant keeps its own reference to the bytes, so ours can be dropped right after.
    g_variant_builder_add(&pixmaps, "(ii@ay)", width, height,
                          g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE));
    g_bytes_unref(bytes);
    g_object_unref(icon);
  }
  g_list_free(icons);
  return g_variant_builder_end(&pixmaps);
}

}  // namespace

Tray::Tray(GDBusConnection* bus, std::string id, std::string title, Actions actions)
    : bus_(retain(bus)),
      id_(std::move(id)),
      title_(std::move(title)),
      actions_(std::move(actions)),
      cancellable_(g_cancellable_new()) {
  // Without a bus nothing is watched and no icon is ever announced; the destructor stops at the
  // same test.
  if (!bus_) return;
  host_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kWatcherName, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, host_registered_cb, this, nullptr);
  // KDE's watcher outlives its panel, and says when the panel goes.
  host_gone_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kWatcherName, kWatcherName, "StatusNotifierHostUnregistered", kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, host_unregistered_cb, this, nullptr);
  // GLib calls one of the two handlers soon after this even if nothing changes, so a watcher that
  // is already running is found without a separate first check.
  watch_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          watcher_appeared_cb, watcher_vanished_cb, this, nullptr);
}

// Cancelled calls still run their callbacks later, when the tray is gone; those must look at the
// error before they touch their pointer. Windows can outlive the tray too, so their handlers,
// which carry the same pointer, are disconnected even when there is no bus.
Tray::~Tray() {
  g_cancellable_cancel(cancellable_.get());
  for (auto& window : followed_) g_signal_handlers_disconnect_by_data(window.get(), this);
  if (!bus_) return;
  g_bus_unwatch_name(watch_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), host_subscription_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), host_gone_subscription_);
  if (item_object_ != 0) g_dbus_connection_unregister_object(bus_.get(), item_object_);
  if (menu_object_ != 0) g_dbus_connection_unregister_object(bus_.get(), menu_object_);
}

// A watcher alone shows no icons, so its arrival only leads to the question whether a host is
// registered with it.
void Tray::watcher_appeared_cb(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  guard_callback("finding the tray", [&] { static_cast<Tray*>(self)->check_host(); });
}

// With the watcher gone there is nobody left to ask, so this goes straight to host_gone().
void Tray::watcher_vanished_cb(GDBusConnection*, const gchar*, gpointer self) {
  guard_callback("losing the tray", [&] { static_cast<Tray*>(self)->host_gone(); });
}

// Another host may still be registered when one leaves, so the watcher is asked again before any
// window is brought back.
void Tray::host_unregistered_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant*, gpointer self) {
  guard_callback("losing the tray", [&] { static_cast<Tray*>(self)->check_host(); });
}

void Tray::check_host() {
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         host_checked_cb, this);
}

// Windows hidden to the tray come back minimised into the task list, without
// taking the focus; closing minimises them until a tray is there again.
void Tray::host_gone() {
  registered_ = false;
  for (auto& window : followed_) {
    // Only windows that carry the tray's mark come back; one the application hid for its own
    // reasons stays hidden.
    if (!g_object_get_data(G_OBJECT(window.get()), kHiddenKey) ||
        gtk_widget_get_visible(GTK_WIDGET(window.get())))
      continue;
    // Minimising has to come before showing: GTK remembers it for a window not yet on screen,
    // which then appears minimised. The other way round it would open in full first. Showing it
    // also clears the mark, through visibility_cb.
    gtk_window_iconify(window.get());
    gtk_widget_show(GTK_WIDGET(window.get()));
  }
}

// The mark is what lets host_gone() tell this window from others that are hidden. It finds only
// windows that were also given to follow_window().
void Tray::hide_window(GtkWindow* window) {
  g_object_set_data(G_OBJECT(window), kHiddenKey, GINT_TO_POINTER(TRUE));
  gtk_widget_hide(GTK_WIDGET(window));
}

void Tray::host_registered_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant*, gpointer self) {
  guard_callback("showing the tray icon", [&] { static_cast<Tray*>(self)->register_with_watcher(); });
}

void Tray::host_checked_cb(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // After a cancel the tray may no longer exist, so this returns before `self` is used.
  if (!reply || cancelled(error)) return;
  guard_callback("showing the tray icon", [&] {
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    auto& tray = *static_cast<Tray*>(self);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value)) {
      tray.register_with_watcher();
    } else if (tray.registered_) {
      tray.host_gone();
    }
  });
}

void Tray::register_with_watcher() {
  // The objects are exported once and stay so when the watcher goes. A later call, for a new host
  // or a restarted watcher, only announces them again.
  if (item_object_ == 0) {
    static const GDBusInterfaceVTable item_table{item_call_cb, item_property_cb, nullptr, {}};
    static const GDBusInterfaceVTable menu_table{menu_call_cb, menu_property_cb, nullptr, {}};
    g_autoptr(GError) error = nullptr;
    item_object_ = g_dbus_connection_register_object(
        bus_.get(), kItemPath, g_dbus_node_info_lookup_interface(interfaces(), kItemInterface), &item_table,
        this, nullptr, &error);
    if (item_object_ != 0) {
      menu_object_ = g_dbus_connection_register_object(
          bus_.get(), kMenuPath, g_dbus_node_info_lookup_interface(interfaces(), kMenuInterface), &menu_table,
          this, nullptr, &error);
    }
    if (menu_object_ == 0) {
      warn(std::string("cannot offer the tray icon: ") + error->message);
      return;
    }
  }
  // Comes after the export because a host may read the properties as soon as it hears of the item.
  // Only the connection's unique name is sent, without a path; watchers then look for the item at
  // /StatusNotifierItem, which is why kItemPath has that value.
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(bus_.get())), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), registered_cb, this);
}

void Tray::registered_cb(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Checked first, and without a warning, since a cancel means the tray is being destroyed and
  // `self` must not be used.
  if (cancelled(error)) return;
  if (!reply) {
    warn(std::string("the tray refused the icon: ") + error->message);
    return;
  }
  // Set only once the watcher has accepted the item, not when the request is sent; host_gone()
  // clears it.
  static_cast<Tray*>(self)->registered_ = true;
}

// The tray holds a reference to the window until its "destroy" signal. Pass each window once: a
// second call would connect the handlers again.
void Tray::follow_window(GtkWindow* window) {
  followed_.push_back(retain(window));
  g_signal_connect(window, "notify::visible", G_CALLBACK(visibility_cb), this);
  g_signal_connect(window, "destroy", G_CALLBACK(window_destroyed_cb), this);
}

void Tray::window_destroyed_cb(GtkWidget* window, gpointer self) {
  guard_callback("forgetting a closed window", [&] {
    auto& tray = *static_cast<Tray*>(self);
    // Takes off both handlers, so that changes of visibility during the rest of the window's
    // destruction no longer reach the tray, and then lets go of the reference.
    g_signal_handlers_disconnect_by_data(window, self);
    std::erase_if(tray.followed_, [&](const auto& followed) { return GTK_WIDGET(followed.get()) == window; });
  });
}

void Tray::visibility_cb(GObject* window, GParamSpec*, gpointer self) {
  auto& tray = *static_cast<Tray*>(self);
  // Clears the mark whoever showed the window, be it the tray, the application or host_gone().
  // Otherwise a window hidden later for another reason would be brought back as if the tray had
  // hidden it.
  if (gtk_widget_get_visible(GTK_WIDGET(window))) g_object_set_data(window, kHiddenKey, nullptr);
  if (tray.menu_object_ == 0) return;
  // The "Show" or "Hide" label depends on visibility, so each change makes the menu out of date.
  // GetLayout returns the same number, by which a host can tell whether its copy is current;
  // naming the root as parent marks the whole menu as changed.
  ++tray.revision_;
  g_dbus_connection_emit_signal(tray.bus_.get(), nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                g_variant_new("(ui)", tray.revision_, kRoot), nullptr);
}

// No window counts as not visible, which gives the menu the label "Show". GTK's flag stays true
// for a minimised window, so toggle_window() hides such a window instead of raising it.
bool Tray::window_visible() const {
  GtkWindow* window = actions_.window();
  return window && gtk_widget_get_visible(GTK_WIDGET(window));
}

void Tray::toggle_window() {
  GtkWindow* window = actions_.window();
  if (!window) return;
  if (window_visible()) {
    hide_window(window);
  } else {
    gtk_window_present(window);
  }
}

void Tray::menu_event(int id, const char* event) {
  // Hosts also report events such as "hovered" or "opened", which must not set anything off. A
  // click with an id other than the two entries falls through without effect.
  if (g_strcmp0(event, "clicked") != 0) return;
  if (id == kShowHide) toggle_window();
  if (id == kQuit) actions_.quit();
}

// Builds the properties afresh for each request, so the label fits the window at that moment. An
// unknown id gives an empty dictionary. The result is a floating reference: the "@a{sv}" callers
// hand it on to a container, and anyone else has to sink it.
GVariant* Tray::item_properties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  if (id == kRoot)
    g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
  if (id == kShowHide)
    g_variant_builder_add(&properties, "{sv}", "label",
                          g_variant_new_string(window_visible() ? "Hide" : "Show"));
  if (id == kQuit) g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string("Quit"));
  return g_variant_builder_end(&properties);
}

GVariant* Tray::layout() const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  for (int id : {kShowHide, kQuit}) {
    // A node is its id, its properties and its children, each child wrapped in a variant. The
    // entries have no children but still need the empty array, as the type demands one.
    g_variant_builder_add(&children, "v",
                          g_variant_new("(i@a{sv}@av)", id, item_properties(id),
                                        g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0)));
  }
  // Passing the builder for "av" also ends it, so `children` cannot be used after this.
  return g_variant_new("(i@a{sv}av)", kRoot, item_properties(kRoot), &children);
}

void Tray::item_call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  guard_callback("a tray icon request", [&] {
    auto& tray = *static_cast<Tray*>(self);
    if (g_strcmp0(method, "Activate") == 0 || g_strcmp0(method, "SecondaryActivate") == 0) {
      tray.toggle_window();
    } else if (g_strcmp0(method, "ProvideXdgActivationToken") == 0) {
      const char* token = nullptr;
      g_variant_get(parameters, "(&s)", &token);
      use_activation_token(token);
    }
  });
  // An invocation must be answered exactly once. None of the item's methods returns a value, so
  // one empty reply serves them all, including ContextMenu and Scroll, which do nothing here.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* Tray::item_property_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self) {
  return guard_callback("a tray icon property", [&]() -> GVariant* {
    auto& tray = *static_cast<Tray*>(self);
    const std::string_view name(property);
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(tray.id_.c_str());
    if (name == "Title") return g_variant_new_string(tray.title_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string("");
    // Converted anew on every read, so it follows the default icons GTK has at that time.
    if (name == "IconPixmap") return icon_pixmaps();
    if (name == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           tray.title_.c_str(), "");
    }
    // False asks the host to send Activate on a main click instead of opening the menu.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    // Only "Menu" is left of the names in the interface description.
    return g_variant_new_object_path(kMenuPath);
  });
}

void Tray::menu_call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto reply = guard_callback("a tray menu request", [&]() -> GVariant* {
    auto& tray = *static_cast<Tray*>(self);
    const std::string_view name(method);
    if (name == "GetLayout") return g_variant_new("(u@(ia{sv}av))", tray.revision_, tray.layout());
    if (name == "GetGroupProperties") {
      GVariantBuilder found;
      g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
      // Returns all entries, root included, without reading the ids and names in the request.
      for (int id : kItems) g_variant_builder_add(&found, "(i@a{sv})", id, tray.item_properties(id));
      return g_variant_new("(a(ia{sv}))", &found);
    }
    if (name == "GetProperty") {
      gint32 id = 0;
      const char* property = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &property);
      // The properties arrive floating and are sunk here so that the automatic release is
      // balanced. The value found is a reference of its own, and the reply takes another.
      g_autoptr(GVariant) properties = g_variant_ref_sink(tray.item_properties(id));
      g_autoptr(GVariant) value = g_variant_lookup_value(properties, property, nullptr);
      return g_variant_new("(v)", value ? value : g_variant_new_string(""));
    }
    if (name == "Event") {
      gint32 id = 0;
      const char* event = nullptr;
      // The null pointers skip the event's data and timestamp, which play no part here.
      g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
      tray.menu_event(id, event);
      // A null reply stands for an empty one, which fits since Event has no "out" arguments.
      return nullptr;
    }
    if (name == "EventGroup") {
      g_autoptr(GVariantIter) events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      gint32 id = 0;
      const char* event = nullptr;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr))
        tray.menu_event(id, event);
      // The trailing comma makes this a tuple of one, holding an empty list of failed ids.
      return g_variant_new_parsed("(@ai [],)");
    }
    // No update is needed when the menu opens, because visibility_cb has already announced each
    // change.
    if (name == "AboutToShow") return g_variant_new("(b)", FALSE);
    // What remains is AboutToShowGroup, with two lists: no menus to update and no unknown ids.
    return g_variant_new_parsed("(@ai [], @ai [])");
  });
  g_dbus_method_invocation_return_value(invocation, reply);
}

GVariant* Tray::menu_property_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer) {
  const std::string_view name(property);
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  // Only IconThemePath is left here, and it is an empty list.
  return g_variant_new_strv(nullptr, 0);
}

}  // namespace hv::shell::gtk
