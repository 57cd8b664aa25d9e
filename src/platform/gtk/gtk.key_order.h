// Keys that follow a click reach the page after the click.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

namespace dp::gtk {

// WebKitGTK hands the page a press only once the page has answered for the
// pointer move before it, which can wait for the next drawn frame, but hands
// keys on at once: Home typed right after a click into a row reached the page
// before the click did and acted where the caret had been. From each press in
// the view until the page has seen it (or at most three seconds), the keys are
// held, then given to the view in their order.
class KeyOrder {
 public:
  KeyOrder(WebKitWebView* view, WebKitUserContentManager* content);
  ~KeyOrder();
  KeyOrder(const KeyOrder&) = delete;
  KeyOrder& operator=(const KeyOrder&) = delete;

 private:
  struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };

  void pressed();
  void press_seen();
  bool hold(GdkEventKey* event);
  void release();

  WebKitWebView* view_;
  WebKitUserContentManager* content_;
  int presses_unseen_ = 0;
  guint release_timer_ = 0;
  std::vector<std::unique_ptr<GdkEvent, EventFree>> held_;
};

}  // namespace dp::gtk
