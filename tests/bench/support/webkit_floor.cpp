// The floor the desktop benchmark compares the program with: a bare WebKitGTK
// window as large as the panel, showing a tiny page, started by
// WebKitWebDriver like the program (--automation) so both are measured the
// same way.
//
//   webkit_floor [--automation]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* tiny_page =
    "<!doctype html><html><head><meta charset=utf-8><title>Floor</title></head>"
    "<body><p>A tiny page.</p></body></html>";

struct Floor {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, Floor* floor) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Floor");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect_swapped(session, "create-web-view",
                           G_CALLBACK(+[](Floor* f) -> WebKitWebView* { return f->view; }), floor);
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  gtk_init(&argc, &argv);
  Floor floor;
  WebKitWebContext* context = webkit_web_context_get_default();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &floor);
  }
  floor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(floor.window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(floor.window), 400, 876);
  g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  floor.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  // The driver's session ends by closing the view.
  g_signal_connect(floor.view, "close", G_CALLBACK(+[](WebKitWebView*, GtkWidget* window) {
                     gtk_widget_destroy(window);
                   }),
                   floor.window);
  gtk_container_add(GTK_CONTAINER(floor.window), GTK_WIDGET(floor.view));
  webkit_web_view_load_html(floor.view, tiny_page, "about:blank");
  gtk_widget_show_all(floor.window);
  gtk_main();
  return 0;
}
