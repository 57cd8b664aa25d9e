/*
 * Turns calls from the page into module calls, and their answers into JSON text. answer_call reads
 * a call object. find_command then looks the name up in the host table and after that in the shell
 * table, and checks that the host has started and that the arguments are an object or null.
 * run_command calls the row's body with an Args view of the arguments. Args reads each typed
 * argument with a message naming the command, and the answer overloads turn module results into
 * one JSON value; exceptions thrown inside a body become failures too.
 */
#include "lib/bridge.h"

#include <algorithm>
#include <array>
#include <limits>

#include "settings/app.h"
#include "lib/external.h"
#include "lib/lifecycle.h"
#include "lib/menus.h"
#include "lib/notes_watch.h"
#include "lib/too_large_cards.h"
#include "lib/shortcut.h"
#include "notes/card_store.h"
#include "notes/order_file.h"
#include "panel/placement.h"
#include "panel/pointer.h"
#include "panel/visibility.h"
#include "platform/os.h"
#include "settings/settings.h"

namespace dp {

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// Gives messages such as: save_note: argument "id" must be a string.
Failure Args::wrong_type(std::string_view key, std::string_view expected) const {
  return fail(std::string(command_) + ": argument " + quoted(key) + " must be " + std::string(expected));
}

Result<const Json*> Args::find(std::string_view key, std::string_view expected) const {
  // Null arguments, as when a call gives none, hold no keys, so every required argument is
  // reported missing: set_theme: missing argument "theme" (a string).
  if (object_.is_object()) {
    auto found = object_.find(key);
    if (found != object_.end()) return &*found;
  }
  return fail(std::string(command_) + ": missing argument " + quoted(key) + " (" + std::string(expected) + ")");
}

Result<std::string> Args::string(std::string_view key) const {
  auto value = find(key, "a string");
  if (!value) return value.failure();
  if (!(*value)->is_string()) return wrong_type(key, "a string");
  return (*value)->get<std::string>();
}

Result<bool> Args::boolean(std::string_view key) const {
  auto value = find(key, "true or false");
  if (!value) return value.failure();
  if (!(*value)->is_boolean()) return wrong_type(key, "true or false");
  return (*value)->get<bool>();
}

Result<double> Args::number(std::string_view key) const {
  auto value = find(key, "a number");
  if (!value) return value.failure();
  if (!(*value)->is_number()) return wrong_type(key, "a number");
  return (*value)->get<double>();
}

Result<std::uint32_t> Args::count(std::string_view key) const {
  constexpr std::string_view expected = "a whole number from 0 to 4294967295";
  auto value = find(key, expected);
  if (!value) return value.failure();
  const Json& json = **value;
  // The reader stores a non-negative integer as unsigned and a negative one as signed; both
  // branches admit only 0 to 4294967295, so -1, 4294967296 and a number written with a fraction
  // such as 3.0 all get the same refusal.
  if (json.is_number_unsigned()) {
    auto n = json.get<std::uint64_t>();
    if (n <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(n);
  } else if (json.is_number_integer()) {
    auto n = json.get<std::int64_t>();
    if (n >= 0 && n <= std::int64_t{std::numeric_limits<std::uint32_t>::max()})
      return static_cast<std::uint32_t>(n);
  }
  return wrong_type(key, expected);
}

Result<std::optional<std::uint32_t>> Args::optional_count(std::string_view key) const {
  // An absent key answers an empty optional, but a present key must hold a valid count, so "base":
  // null is refused rather than taken as absent.
  if (!object_.is_object() || !object_.contains(key)) return std::optional<std::uint32_t>();
  auto value = count(key);
  if (!value) return value.failure();
  return std::optional<std::uint32_t>(*value);
}

Result<std::vector<std::string>> Args::strings(std::string_view key) const {
  auto value = find(key, "a list of strings");
  if (!value) return value.failure();
  const Json& json = **value;
  if (!json.is_array()) return wrong_type(key, "a list of strings");
  std::vector<std::string> out;
  out.reserve(json.size());
  // The first non-string item refuses the whole list; an empty array gives an empty list.
  for (const auto& item : json) {
    if (!item.is_string()) return wrong_type(key, "a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

namespace {

// Adapters from module results to the bridge's one JSON answer.
Result<Json> answer(const Result<void>& result) {
  // A failure passes through unchanged, so the module's message reaches the page; success without
  // a value answers JSON null.
  if (!result) return result.failure();
  return Json(nullptr);
}

template <class T>
Result<Json> answer(const Result<T>& result) {
  if (!result) return result.failure();
  return Json(*result);
}

// As a non-template exact match, this overload wins over the template for settings, which go
// through settings::to_json rather than a direct Json conversion.
Result<Json> answer(const Result<settings::Settings>& result) {
  if (!result) return result.failure();
  return settings::to_json(*result);
}

// Each row extracts its arguments in the order of the command's table and
// stops at the first missing or ill-typed one, before the body runs.
//
// Besides the answers, the host sends these events to the page (payload null
// unless given): panel-shown, panel-hiding, panel-hidden, panel-margins (left,
// right, zoom: the margins in page pixels and the page's zoom), native-hover
// ([x, y] in page pixels, or null), quit-requested, link-menu ("open",
// "copy" or "remove"), open-settings, screen-reader (whether one runs, as
// screen_reader_running answers), and notes-changed: another program
// changed the notes folders, or a save, deletion or move kept another
// program's version of a card as a new card; the page lists the notes again.
//
// save_note and delete_note take, besides the id (and list and content),
// `base`: the stamp (notes/text_stamp.h) of the card's text as the page last
// had it, which tells a version listed to the page but not taken by it yet
// from the text the page builds on.
//
// announce (text → boolean) has a screen reader say the text; false where
// the toolkit has no way to, and the page's own live region says it then.
//
// confirm_quit (error string → boolean) is for a quit with unsaved cards: the
// host stops the quit's safety net and asks the user, naming the error; true
// means "quit anyway" (the page then calls quit), false means stay.
const std::array<Command, 28> kHostCommands = {{
    {"list_notes", nullptr,
     [](App& app, const Args&) -> Result<std::string> {
       // The files found too large are announced after with() has released the seen_cards lock,
       // and before the failure check, so they are reported even when the listing fails. The
       // answer is already JSON text, which run_command passes on without building a Json value.
       std::vector<std::filesystem::path> too_large;
       auto cards = app.state->seen_cards.with(
           [&too_large](notes::SeenVersions& seen) { return notes::list_notes(seen, &too_large); });
       announce_too_large_cards(app, too_large);
       if (!cards) return cards.failure();
       return notes::to_json_text(*cards);
     }},
    {"save_note",
     [](App& app, const Args& args) -> Result<Json> {
       auto id = args.string("id");
       if (!id) return id.failure();
       auto list = args.string("list");
       if (!list) return list.failure();
       auto content = args.string("content");
       if (!content) return content.failure();
       // An absent base reaches save_note as an empty optional.
       auto base = args.optional_count("base");
       if (!base) return base.failure();
       // The save runs under the seen_cards lock, as do listing, deletion and moving, so their
       // version bookkeeping is done one command at a time.
       auto saved = app.state->seen_cards.with(
           [&](notes::SeenVersions& seen) { return notes::save_note(seen, *id, *list, *content, *base); });
       if (!saved) return saved.failure();
       if (saved->kept_other_version) announce_notes_changed(app);
       return Json(saved->updated);
     }},
    {"delete_note",
     [](App& app, const Args& args) -> Result<Json> {
       auto id = args.string("id");
       if (!id) return id.failure();
       auto base = args.optional_count("base");
       if (!base) return base.failure();
       auto deleted =
           app.state->seen_cards.with([&](notes::SeenVersions& seen) { return notes::delete_note(seen, *id, *base); });
       if (!deleted) return deleted.failure();
       // A non-empty kept list means some versions were kept rather than deleted, so the page is
       // told to list the notes again.
       if (!deleted->kept.empty()) announce_notes_changed(app);
       return Json(nullptr);
     }},
    {"move_note",
     [](App& app, const Args& args) -> Result<Json> {
       auto id = args.string("id");
       if (!id) return id.failure();
       auto list = args.string("list");
       if (!list) return list.failure();
       auto moved =
           app.state->seen_cards.with([&](notes::SeenVersions& seen) { return notes::move_note(seen, *id, *list); });
       if (!moved) return moved.failure();
       if (moved->kept_other_version) announce_notes_changed(app);
       return Json(nullptr);
     }},
    {"set_order",
     [](App&, const Args& args) -> Result<Json> {
       auto list = args.string("list");
       if (!list) return list.failure();
       auto ids = args.strings("ids");
       if (!ids) return ids.failure();
       return answer(notes::set_order(*list, *ids));
     }},
    {"get_settings",
     [](App& app, const Args&) -> Result<Json> { return settings::to_json(settings::get_settings(app)); }},
    {"set_theme",
     [](App& app, const Args& args) -> Result<Json> {
       auto theme = args.string("theme");
       if (!theme) return theme.failure();
       return answer(settings::set_theme(app, *theme));
     }},
    {"reset_settings", [](App& app, const Args&) -> Result<Json> { return answer(reset_settings(app)); }},
    {"set_shortcut",
     [](App& app, const Args& args) -> Result<Json> {
       auto shortcut = args.string("shortcut");
       if (!shortcut) return shortcut.failure();
       return answer(set_shortcut(app, *shortcut));
     }},
    {"suspend_shortcut",
     [](App& app, const Args& args) -> Result<Json> {
       auto suspend = args.boolean("suspend");
       if (!suspend) return suspend.failure();
       return answer(suspend_shortcut(app, *suspend));
     }},
    {"quit",
     [](App& app, const Args&) -> Result<Json> {
       quit(app);
       return Json(nullptr);
     }},
    {"confirm_quit",
     [](App& app, const Args& args) -> Result<Json> {
       auto error = args.string("error");
       if (!error) return error.failure();
       return Json(confirm_quit(app, *error));
     }},
    {"set_open_tasks",
     [](App& app, const Args& args) -> Result<Json> {
       auto count = args.count("count");
       if (!count) return count.failure();
       set_open_tasks(app, *count);
       return Json(nullptr);
     }},
    {"announce",
     [](App& app, const Args& args) -> Result<Json> {
       auto text = args.string("text");
       if (!text) return text.failure();
       return Json(app.platform.announce(*text));
     }},
    {"screen_reader_running",
     [](App& app, const Args&) -> Result<Json> { return Json(app.platform.screen_reader_running()); }},
    {"show_bar_menu", [](App& app, const Args&) -> Result<Json> { return answer(show_bar_menu(app)); }},
    {"show_link_menu", [](App& app, const Args&) -> Result<Json> { return answer(show_link_menu(app)); }},
    {"open_url",
     [](App&, const Args& args) -> Result<Json> {
       auto url = args.string("url");
       if (!url) return url.failure();
       return answer(open_url(*url));
     }},
    {"open_notes_folder", [](App&, const Args&) -> Result<Json> { return answer(open_notes_folder()); }},
    {"open_note_file",
     [](App&, const Args& args) -> Result<Json> {
       auto id = args.string("id");
       if (!id) return id.failure();
       return answer(open_note_file(*id));
     }},
    {"copy_text",
     [](App&, const Args& args) -> Result<Json> {
       auto text = args.string("text");
       if (!text) return text.failure();
       return answer(copy_text(*text));
     }},
    {"move_panel",
     [](App& app, const Args& args) -> Result<Json> {
       auto offset = args.number("offset");
       if (!offset) return offset.failure();
       auto done = args.boolean("done");
       if (!done) return done.failure();
       return answer(panel::move_panel(app, *offset, *done));
     }},
    {"panel_margins", [](App& app, const Args&) -> Result<Json> { return panel::panel_margins(app); }},
    {"set_zoom",
     [](App& app, const Args& args) -> Result<Json> {
       auto zoom = args.number("zoom");
       if (!zoom) return zoom.failure();
       return answer(panel::set_zoom(app, *zoom));
     }},
    {"hide_panel",
     [](App& app, const Args&) -> Result<Json> {
       panel::begin_hide(app);
       return Json(nullptr);
     }},
    {"finish_hide",
     [](App& app, const Args&) -> Result<Json> {
       panel::complete_hide(app);
       return Json(nullptr);
     }},
    {"set_cursor",
     [](App& app, const Args& args) -> Result<Json> {
       auto cursor = args.string("cursor");
       if (!cursor) return cursor.failure();
       panel::set_cursor(app, *cursor);
       return Json(nullptr);
     }},
    {"set_content_bounds",
     [](App& app, const Args& args) -> Result<Json> {
       ContentBounds bounds;
       // Reads the edges in the order top, left, right, bottom through pointers to bounds' fields;
       // the first missing or non-number edge fails before set_content_bounds runs, so the panel
       // never receives part of a set.
       for (auto [key, field] : {std::pair{"top", &bounds.top}, std::pair{"left", &bounds.left},
                                 std::pair{"right", &bounds.right}, std::pair{"bottom", &bounds.bottom}}) {
         auto value = args.number(key);
         if (!value) return value.failure();
         *field = *value;
       }
       panel::set_content_bounds(app, bounds);
       return Json(nullptr);
     }},
}};

// Looked up only when the host table has no command of that name.
const std::array<Command, 3> kShellCommands = {{
    {"autostart_is_enabled", [](App&, const Args&) -> Result<Json> { return answer(os::login_item_enabled()); }},
    {"autostart_enable", [](App&, const Args&) -> Result<Json> { return answer(os::set_login_item(true)); }},
    {"autostart_disable", [](App&, const Args&) -> Result<Json> { return answer(os::set_login_item(false)); }},
}};

const Command* lookup(std::span<const Command> table, std::string_view name) {
  // Names match exactly, case included, and the first match wins.
  auto found = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

std::span<const Command> host_commands() { return kHostCommands; }
std::span<const Command> shell_commands() { return kShellCommands; }

namespace {

Result<const Command*> find_command(App& app, std::string_view name, const Json& args) {
  const Command* command = lookup(kHostCommands, name);
  if (!command) command = lookup(kShellCommands, name);
  // Unknown names are refused before the started check, so even a copy that has not started says
  // which name it did not know.
  if (!command) return fail("unknown command: " + std::string(name));
  // A copy that ended at start-up (the notes folder is another copy's) may
  // still load its page before it is gone: it answers nothing.
  if (!app.state) return fail("not started: " + std::string(name));
  // An array, string or number given as args is refused here; null stands for no arguments.
  if (!args.is_object() && !args.is_null()) return fail(std::string(name) + ": arguments must be a JSON object");
  return command;
}

}  // namespace

Result<std::string> run_command(const Command& command, App& app, const Json& args) {
  try {
    // A row with a text body answers ready JSON text; the other rows answer a Json value that
    // dump_json writes compactly.
    if (command.text_body) return command.text_body(app, Args(command.name, args));
    auto answer = command.body(app, Args(command.name, args));
    if (!answer) return answer.failure();
    return dump_json(*answer);
  } catch (const std::exception& error) {
    return fail(std::string(command.name) + ": " + error.what());
  }
}

Result<Json> dispatch(App& app, std::string_view name, const Json& args) {
  // Goes through the same text path as a page call and reads the text back, so a caller that wants
  // a value gets exactly what the page would receive.
  auto text = dispatch_text(app, name, args);
  if (!text) return text.failure();
  return Json::parse(*text);
}

Result<std::string> dispatch_text(App& app, std::string_view name, const Json& args) {
  auto command = find_command(app, name, args);
  if (!command) return command.failure();
  // find_command's checks all run before any body, so a refused call runs nothing.
  return run_command(**command, app, args);
}

Result<std::string> answer_call(App& app, std::string_view call) {
  // A call looks like {"command":"copy_text","args":{"text":"hi"}}; invalid JSON, a zero byte or
  // nesting past the depth limit is refused with "call refused: " before the parser's message.
  auto parsed = parse_json(call);
  if (!parsed) return fail("call refused: " + parsed.error());
  const Json& object = *parsed;
  if (!object.is_object()) return fail("a call needs a command name");
  auto name = object.find("command");
  // A non-object and an object without a string command get the same message.
  if (name == object.end() || !name->is_string()) return fail("a call needs a command name");
  // A missing args becomes JSON null, which find_command accepts and Args treats as no arguments.
  const Json no_args;
  auto args = object.find("args");
  return dispatch_text(app, name->get<std::string>(), args == object.end() ? no_args : *args);
}

}  // namespace dp
