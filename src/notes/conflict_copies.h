// Copies that sync tools make of a card file edited on two machines at once.
// They are shown as cards of their own so that the user can merge them.
#pragma once

#include <optional>
#include <string_view>

namespace dp::notes {

// The id of the card whose sync tool's conflict copy a file name in a list
// folder is, or nothing when it is none:
//   Syncthing          <id>.sync-conflict-<yyyymmdd>-<hhmmss>-<device>.md
//   Nextcloud/ownCloud <id> (conflicted copy <yyyy-mm-dd> <hhmmss>).md
//   Dropbox            <id> (<name>'s conflicted copy <yyyy-mm-dd>).md
std::optional<std::string_view> conflict_copy_of(std::string_view name);

}  // namespace dp::notes
