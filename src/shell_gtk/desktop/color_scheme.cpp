/*
 * Two sources feed one path here: the reply to the read sent at construction and the portal's
 * later change signals both end in take(), which unwraps the value and records the wanted
 * preference. The paced action then runs apply(), the one place that writes GTK's setting. Both
 * compare the wanted with the applied preference, so an equal value stops early. The callbacks get
 * a bare pointer to the object, which is why destruction has to cancel the read and end the
 * subscription.
 */
#include "shell_gtk/desktop/color_scheme.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/callback_guard.h"
#include "shell_gtk/cancelled.h"

namespace hv::shell::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

constexpr std::uint32_t kPreferDark = 1;
constexpr std::uint32_t kPreferLight = 2;

constexpr const char* kPreferDarkProperty = "gtk-application-prefer-dark-theme";

constexpr std::chrono::milliseconds kApplyInterval{250};

// The portal's value as GTK's preference; none for 0, "no preference".
std::optional<bool> prefers_dark(std::uint32_t color_scheme) {
  if (color_scheme == kPreferDark) return true;
  if (color_scheme == kPreferLight) return false;
  return std::nullopt;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(GDBusConnection* bus)
    : bus_(retain(bus)),
      cancellable_(g_cancellable_new()),
      apply_(kApplyInterval, "following the desktop's colour scheme", [this] { apply(); }) {
  if (!bus_) return;
  gboolean gtk_prefers_dark = FALSE;
  // Must come before the first apply(), which overwrites this same property: later, GTK's own
  // preference could no longer be told from the portal's.
  g_object_get(gtk_settings_get_default(), kPreferDarkProperty, &gtk_prefers_dark, nullptr);
  gtk_prefers_dark_ = gtk_prefers_dark;
  applied_dark_ = gtk_prefers_dark_;
  // Subscribed before the read is sent, so that a change made in between still arrives. The
  // namespace filters on the signal's first argument.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_.get(), kPortal, kSettings, "SettingChanged", kPath, kNamespace,
                                         G_DBUS_SIGNAL_FLAGS_NONE, setting_changed_cb, this, nullptr);
  // Read rather than the newer ReadOne: every portal version has it.
  g_dbus_connection_call(bus_.get(), kPortal, kPath, kSettings, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), read_done_cb, this);
}

DesktopColorScheme::~DesktopColorScheme() {
  // The cancelled read still calls read_done_cb, after the object is gone; it then has no reply
  // and returns before it touches self.
  g_cancellable_cancel(cancellable_.get());
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopColorScheme::read_done_cb(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // No portal, or one without the setting: the program keeps GTK's own look.
  if (!reply || cancelled(error)) return;
  guard_callback("reading the desktop's colour scheme", [&] {
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    static_cast<DesktopColorScheme*>(self)->take(value);
  });
}

void DesktopColorScheme::setting_changed_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                            const gchar*, GVariant* parameters, gpointer self) {
  guard_callback("following the desktop's colour scheme", [&] {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    // The key is borrowed from the parameters, while the value comes out of its variant as a new
    // reference that the autoptr drops.
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    if (g_strcmp0(key, kKey) == 0) static_cast<DesktopColorScheme*>(self)->take(value);
  });
}

void DesktopColorScheme::take(GVariant* value) {
  // Read wraps the value in one variant more than the signal does.
  g_autoptr(GVariant) inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return;
  // 2 gives light; 0, or a number not known here such as 7, gives GTK's own preference.
  wanted_dark_ = prefers_dark(g_variant_get_uint32(inner)).value_or(gtk_prefers_dark_);
  if (*wanted_dark_ != applied_dark_) apply_.changed();
}

void DesktopColorScheme::apply() {
  // A change undone within the interval, dark and back to light, ends here without a theme reload.
  if (!wanted_dark_ || *wanted_dark_ == applied_dark_) return;
  applied_dark_ = *wanted_dark_;
  g_object_set(gtk_settings_get_default(), kPreferDarkProperty, applied_dark_ ? TRUE : FALSE, nullptr);
}

}  // namespace hv::shell::gtk
