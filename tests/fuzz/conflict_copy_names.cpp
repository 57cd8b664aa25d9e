// The names of the conflict copies that sync tools leave in a list folder.
// A name the reader takes gives a valid card id, the one it starts with,
// and the same one every time; a copy is never also taken as a card; and a
// name made the way each tool makes one is always taken, with its card's id.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "notes/card_ids.h"
#include "notes/card_store.h"
#include "notes/conflict_copies.h"
#include "notes/temporary_file.h"
#include "support/rules.h"

namespace {

using dp::fuzz::require;

// What a folder entry's name can be.
bool is_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool is_card_id(std::string_view id) { return static_cast<bool>(dp::notes::check_card_id(id)); }

// Characters picked from the input, so that any input makes a name of each form.
class Picker {
 public:
  explicit Picker(std::string_view bytes) : bytes_(bytes) {}
  char from(std::string_view alphabet) {
    const auto byte = bytes_.empty() ? 0 : static_cast<unsigned char>(bytes_[at_++ % bytes_.size()]);
    return alphabet[byte % alphabet.size()];
  }
  std::string from(std::string_view alphabet, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += from(alphabet);
    return out;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

constexpr std::string_view kIdCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDevice = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// A user's name as Dropbox writes it into the copy's name: anything but
// parentheses and slashes.
std::string user_name(std::string_view bytes) {
  std::string out;
  for (char c : bytes.substr(0, 40))
    if (c != '(' && c != ')' && c != '/' && c != '\0') out += c;
  return out.empty() ? "Ann" : out;
}

void check_taken(std::string_view name) {
  const auto of = dp::notes::conflict_copy_of(name);
  if (!of) return;
  require(is_card_id(*of), "a conflict copy names a valid card id");
  require(name.starts_with(*of), "the card id is where the copy's name starts");
  require(name.ends_with(".md"), "a conflict copy is a Markdown file");
  require(dp::notes::conflict_copy_of(name) == of, "a name gives the same card id every time");
  require(!is_card_id(name.substr(0, name.size() - 3)), "a conflict copy is never also read as a card");
  require(!dp::notes::is_temporary_name(name), "a conflict copy is never taken for a crash's leftover");
  const std::string adopted = dp::notes::named_card_id(name);
  require(adopted.size() == 36 && is_card_id(adopted), "the card made of a copy gets a valid card id");
  require(adopted == dp::notes::named_card_id(name), "every machine gives the copy's card the same id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (is_file_name(bytes)) check_taken(bytes);

  Picker pick(bytes);
  const std::string id = pick.from(kIdCharacters, 1 + (size % 64));
  const std::string made[] = {
      id + ".sync-conflict-" + pick.from(kDigits, 8) + "-" + pick.from(kDigits, 6) + "-" + pick.from(kDevice, 7) +
          ".md",
      id + " (conflicted copy " + pick.from(kDigits, 4) + "-" + pick.from(kDigits, 2) + "-" + pick.from(kDigits, 2) +
          " " + pick.from(kDigits, 6) + ").md",
      id + " (" + user_name(bytes) + (size % 2 ? "'" : "\xE2\x80\x99") + "s conflicted copy " + pick.from(kDigits, 4) +
          "-" + pick.from(kDigits, 2) + "-" + pick.from(kDigits, 2) + ").md",
  };
  for (const auto& name : made) {
    const std::optional<std::string_view> card = std::string_view(name).substr(0, id.size());
    require(dp::notes::conflict_copy_of(name) == card,
            "a copy named as a sync tool names it is taken as a copy of its card");
    check_taken(name);
  }
  return 0;
}
