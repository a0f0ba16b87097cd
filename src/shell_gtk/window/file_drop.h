#pragma once

// Files dragged onto the page from another program. WebKitGTK hands a page
// none of a drop's files (DataTransfer's file access is off outside Apple's
// ports since WebKitGTK 2.50.3, for drags that pages made up), so the window
// reads the files of a drag that came from outside the program and gives
// them to its page's drag events (file_drop.js): the page gets them as a
// browser gives them, in `DataTransfer.files` and as items of kind "file".
// A drag that started in the program, where a page may have named any file,
// gets none.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell_gtk/world_script.h"

namespace hv::shell::gtk {

// The last drag from another program onto a window's page: the files it names.
struct DraggedFiles {
  std::vector<std::string> paths;
  std::int64_t at = 0;  // when its data came, monotonic µs
};

class FileDrop {
 public:
  // `manager` is the view's. Windows a page opened share their opener's
  // `dragged`: their documents post to the opener's script handler.
  FileDrop(WebKitWebView* view, WebKitUserContentManager* manager, std::shared_ptr<DraggedFiles> dragged);
  ~FileDrop();
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

  const std::shared_ptr<DraggedFiles>& dragged() const { return dragged_; }

 private:
  static void data_received_cb(GtkWidget* view, GdkDragContext* context, gint x, gint y,
                               GtkSelectionData* data, guint info, guint time, gpointer self);
  // Answers the page's script, at a drop the user made, with the drag's files.
  void give_files(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitWebView* view_;
  std::shared_ptr<DraggedFiles> dragged_;
  WorldScript script_;
};

}  // namespace hv::shell::gtk
