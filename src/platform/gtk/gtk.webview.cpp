#include <libsoup/soup.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app_config.h"
#include "embedded_assets.h"
#include "platform/gtk/gtk.platform.h"

namespace dp::gtk {

namespace {

constexpr std::string_view page_origin = "app://local/";
constexpr std::string_view page_entry = "app://local/index.html";

// The page's bridge module installs window.__driftpocket; until then events
// are dropped. The payload travels as JSON text and is parsed by the page:
// data is never spliced into script source.
constexpr const char* dispatch_script = "window.__driftpocket?.dispatch(event, JSON.parse(payload));";

// The page's font stacks name macOS's system fonts first. Here the system
// font is system-ui, and WebKitGTK asks fontconfig about each missing family
// again for every font it makes (thousands of calls, a tenth of a second
// before the first frame) only to settle on it all the same. This desktop's
// own stacks come first instead: a user style sheet's !important
// declarations outrank the page's.
constexpr const char* desktop_fonts_sheet =
    ":root { --font: system-ui, sans-serif !important; --mono: monospace !important; }";

// Reloads of a page whose web process ended, within one window of time.
constexpr std::size_t max_page_reloads = 3;
constexpr std::chrono::minutes page_reload_window{1};

Result<std::string> gunzip(const assets::Asset& asset) {
  std::string out(asset.size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return fail("cannot decompress " + std::string(asset.path));
  stream.next_in = const_cast<Bytef*>(asset.gzip.data());
  stream.avail_in = static_cast<uInt>(asset.gzip.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  if (status != Z_STREAM_END || stream.total_out != asset.size)
    return fail("damaged page file " + std::string(asset.path));
  return out;
}

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  ErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void GtkPlatform::set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

void GtkPlatform::create_web_view() {
  web_context_ = adopt(webkit_web_context_new());
  WebKitWebContext* context = web_context_.get();
  // One page for the life of the process: keep WebKit's caches minimal.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(
      context, "app",
      +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkPlatform*>(self)->serve_asset(request); },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect_swapped(context, "automation-started",
                             G_CALLBACK(+[](GtkPlatform* self, WebKitAutomationSession* session) {
                               self->on_automation_started(session);
                             }),
                             this);
  }

  content_manager_ = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(), "driftpocket",
                                                                          nullptr);
  g_signal_connect_swapped(content_manager_.get(), "script-message-with-reply-received::driftpocket",
                           G_CALLBACK(+[](GtkPlatform* self, JSCValue* message, WebKitScriptMessageReply* reply)
                                          -> gboolean {
                             self->on_script_message(message, reply);
                             return TRUE;
                           }),
                           this);
  WebKitUserStyleSheet* fonts = webkit_user_style_sheet_new(
      desktop_fonts_sheet, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content_manager_.get(), fonts);
  webkit_user_style_sheet_unref(fonts);

  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content_manager_.get(), "is-controlled-by-automation",
                                              options_.automation ? TRUE : FALSE, nullptr));
  view_ = WEBKIT_WEB_VIEW(widget);
  // The view's frame is a stop of the screen reader's focus: it says whose it is.
  atk_object_set_name(gtk_widget_get_accessible(widget), std::string(config::product_name).c_str());
  key_order_ = std::make_unique<KeyOrder>(view_, content_manager_.get());
  GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);
  // From the first frame, without WebKit's own scale on top of the zoom.
  show_page_zoom();

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // The page stays the page: links are opened by the page through open_url,
  // never by navigating the panel.
  g_signal_connect(widget, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (uri && std::string_view(uri).starts_with(page_origin)) return FALSE;
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect_swapped(widget, "web-process-terminated",
                           G_CALLBACK(+[](GtkPlatform* self, WebKitWebProcessTerminationReason reason) {
                             self->on_web_process_terminated(reason);
                           }),
                           this);
  // Only the automation session closes the view (when its test ends).
  g_signal_connect_swapped(widget, "close", G_CALLBACK(+[](GtkPlatform* self) {
                             if (self->options_.automation) self->exit(0);
                           }),
                           this);

  gtk_container_add(GTK_CONTAINER(window_), widget);
  gtk_widget_show(widget);
  webkit_web_view_load_uri(view_, page_entry.data());
}

void GtkPlatform::serve_asset(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !std::string_view(uri).starts_with(page_origin)) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, std::string("not a page address: ") + (uri ? uri : ""));
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  auto asset = assets::find(path);
  if (!asset) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, "no page file " + path);
    return;
  }
  auto bytes = gunzip(*asset);
  if (!bytes) {
    finish_with_error(request, G_IO_ERROR_INVALID_DATA, bytes.error());
    return;
  }
  const std::size_t length = bytes->size();
  BytesPtr body(g_bytes_new(bytes->data(), length));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(body.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  std::string type(asset->mime_type);
  if (type.starts_with("text/")) type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(config::content_security_policy).c_str());
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void GtkPlatform::on_script_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  // The page sends each call as its JSON text (a value the web view could
  // not copy would never be answered); a value is read as JSON all the same.
  OwnedText text(jsc_value_is_string(message) ? jsc_value_to_string(message) : jsc_value_to_json(message, 0));
  auto answer = command_handler_ ? command_handler_(text ? text.get() : "null")
                                 : Result<std::string>(fail("the host is not ready"));
  if (!answer) {
    // The text travels as a JSON string, so that all of it arrives (a C
    // string would end at a NUL byte); the page's bridge module reads it back.
    webkit_script_message_reply_return_error_message(reply, dump_json(Json(answer.error())).c_str());
    return;
  }
  // The JSON text itself goes back; the page's bridge reads it (one string
  // to copy, where a value would be built here and copied object by object).
  auto value = adopt(jsc_value_new_string(jsc_value_get_context(message), answer->c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

void GtkPlatform::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  using namespace std::chrono;
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                         : "was ended";
  // A few reloads a minute at most: a page that brings its process down at
  // once waits out the minute rather than reload in a loop.
  const auto now = steady_clock::now();
  std::erase_if(page_reloads_, [&](auto at) { return now - at >= page_reload_window; });
  const auto delay = page_reloads_.size() < max_page_reloads
                         ? milliseconds(0)
                         : ceil<milliseconds>(page_reloads_.front() + page_reload_window - now);
  page_reloads_.push_back(now + delay);
  std::fprintf(stderr, "%s: the page's web process %s; reloading the page in %lld s\n",
               std::string(config::product_name).c_str(), why, static_cast<long long>(ceil<seconds>(delay).count()));
  post_delayed(delay, [this] { webkit_web_view_load_uri(view_, page_entry.data()); });
}

void GtkPlatform::emit(std::string_view event, const Json& payload) {
  on_ui_later([this, name = std::string(event), json = dump_json(payload)] { emit_now(name, json); });
}

void GtkPlatform::emit_now(const std::string& event, const std::string& payload_json) {
  if (!view_) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  webkit_web_view_call_async_javascript_function(view_, dispatch_script, -1, g_variant_builder_end(&arguments),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// WebKitGTK passes a live region's changes on to AT-SPI only now and then,
// so the page's announcements go through ATK's "announcement" signal (ATK
// 2.46 and later), which the AT-SPI bridge sends on as an announcement
// from the web view.
bool GtkPlatform::announce(std::string_view text) {
  return on_ui([this, text = std::string(text)] {
    if (!view_ || !g_signal_lookup("announcement", ATK_TYPE_OBJECT)) return false;
    g_signal_emit_by_name(gtk_widget_get_accessible(GTK_WIDGET(view_)), "announcement", text.c_str());
    return true;
  });
}

void GtkPlatform::on_automation_started(WebKitAutomationSession* session) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::product_name).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(config::version.data(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver gets the panel's own view, not a new window.
  g_signal_connect_swapped(session, "create-web-view",
                           G_CALLBACK(+[](GtkPlatform* self) -> WebKitWebView* { return self->view_; }), this);
}

}  // namespace dp::gtk
