/*
 * Shows GTK message and question boxes and the about box, and answers every open dialog on demand.
 * message_box builds a modal, centred, keep-above box with the application icon. run presents it,
 * blocks in gtk_dialog_run's nested loop until a response comes, then destroys it. close_dialogs
 * ends those loops by sending each visible dialog a delete-event response, which makes
 * gtk_dialog_run return.
 */
#include "platform/gtk/gtk.dialogs.h"

#include <string>

#include "app_config.h"
#include "platform/gtk/gtk.icon.h"

namespace dp::gtk {

namespace {

// Copies into a string so that c_str() gives NUL-terminated text, which a string_view does not
// promise.
std::string text_of(std::string_view view) { return std::string(view); }

// A box above the always-on-top panel, in the middle of the screen, with
// the title as its main text and the message below it.
GtkWidget* message_box(GtkMessageType type, GtkButtonsType buttons, std::string_view title,
                       std::string_view text) {
  // The title is passed as an argument to "%s" and not as the format itself, so a % in the text is
  // shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", text_of(title).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text_of(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_of(title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  auto icon = application_icon(64);
  gtk_window_set_icon(GTK_WINDOW(dialog), icon.get());
  return dialog;
}

// Returns once the user or close_dialogs gives a response; the widget is destroyed by then, so the
// pointer must not be used afterwards.
int run(GtkWidget* dialog) {
  gtk_window_present(GTK_WINDOW(dialog));
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response;
}

}  // namespace

void run_message_dialog(DialogStyle style, std::string_view title, std::string_view text) {
  auto type = style == DialogStyle::error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  run(message_box(type, GTK_BUTTONS_OK, title, text));
}

// True only for the confirm button; cancel, closing the box, or close_dialogs all give false.
// Confirm is the default response.
bool run_question_dialog(std::string_view title, std::string_view text, std::string_view confirm,
                         std::string_view cancel) {
  GtkWidget* dialog = message_box(GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, title, text);
  gtk_dialog_add_button(GTK_DIALOG(dialog), text_of(cancel).c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), text_of(confirm).c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return run(dialog) == GTK_RESPONSE_ACCEPT;
}

// Neither modal nor run: it returns at once, and the response handler destroys the box when it is
// dismissed.
void show_about_dialog() {
  auto logo = application_icon(128);
  GtkWidget* dialog = gtk_about_dialog_new();
  auto* about = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(about, text_of(config::product_name).c_str());
  gtk_about_dialog_set_version(about, text_of(config::version).c_str());
  gtk_about_dialog_set_logo(about, logo.get());
  gtk_about_dialog_set_website(about, text_of(config::website).c_str());
  gtk_window_set_icon(GTK_WINDOW(dialog), logo.get());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Only visible dialogs are answered, and the list is freed but not the windows in it. The result
// tells the signal handler whether any box was answered.
bool close_dialogs() {
  GList* windows = gtk_window_list_toplevels();
  bool closed = false;
  for (GList* item = windows; item; item = item->next) {
    if (!GTK_IS_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
    gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    closed = true;
  }
  g_list_free(windows);
  return closed;
}

}  // namespace dp::gtk
