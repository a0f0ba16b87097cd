// The tray and the launcher follow a window or a page only while it lives:
// once destroyed it is let go, not kept for the rest of the run.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell_gtk/desktop/launcher.h"
#include "shell_gtk/desktop/tray.h"
#include "shell_gtk/gobject_ptr.h"

namespace hv::shell::gtk {
namespace {

class FollowedWindowsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

  // The references to `object` besides the test's own.
  static guint others(const GObjectPtr<GtkWidget>& object) { return G_OBJECT(object.get())->ref_count - 1; }
};

TEST_F(FollowedWindowsTest, TheTrayLetsADestroyedWindowGo) {
  Tray tray(nullptr, "com.lumo.test", "test", {});
  auto window = retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  tray.follow_window(GTK_WINDOW(window.get()));
  gtk_widget_destroy(window.get());
  EXPECT_EQ(others(window), 0u);
}

TEST_F(FollowedWindowsTest, TheLauncherLetsADestroyedPageGo) {
  Launcher launcher(nullptr, "com.lumo.test");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto view = retain(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), view.get());
  launcher.follow_page(WEBKIT_WEB_VIEW(view.get()), "http://127.0.0.1/");
  gtk_widget_destroy(window);
  EXPECT_EQ(others(view), 0u);
}

}  // namespace
}  // namespace hv::shell::gtk
