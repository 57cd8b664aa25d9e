// Native message boxes and the about dialog. Call on the UI thread; the
// message and question boxes run until answered (the main loop keeps running).
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "platform/platform.h"

namespace dp::gtk {

void run_message_dialog(DialogStyle style, std::string_view title, std::string_view text);
// True when the confirming button was chosen; closing the box counts as cancel.
bool run_question_dialog(std::string_view title, std::string_view text, std::string_view confirm,
                         std::string_view cancel);
// The application's name, icon and version; brought to the front.
void show_about_dialog();
// Answers every dialog on screen as if its window were closed, so that no
// box keeps a program that is ending; true when there was one.
bool close_dialogs();

}  // namespace dp::gtk
