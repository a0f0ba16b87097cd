#pragma once

// Focus that the desktop grants: a window comes forward with the activation
// token (Wayland) or startup id (X11) of the user's action that asked for it
// (a launch, a notification's click), never with one the program makes up
// itself, which compositors that prevent focus stealing refuse.

#include <gtk/gtk.h>

#include <string>

namespace hv::shell::gtk {

// The environment variables a launcher passes its token in: Wayland's first.
inline constexpr const char* kActivationTokenVariable = "XDG_ACTIVATION_TOKEN";
inline constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";

// Makes `token` the one the next window presented comes forward with; the
// display uses it once. An empty token changes nothing. Main thread, after
// GTK's initialisation.
void use_activation_token(const std::string& token);

// The Wayland token this process was launched with, taken out of the
// environment so that programs it starts do not reuse it (GTK takes X11's
// startup id by itself). Empty without one. After GTK's initialisation.
std::string take_launch_token();

// Brings `window`, the first one, forward with the launch token when it is
// shown, also when it is presented right after: GTK would make up a token of
// its own for that.
void present_with_launch_token(GtkWindow* window, std::string token);

}  // namespace hv::shell::gtk
