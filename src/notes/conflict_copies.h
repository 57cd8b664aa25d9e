// Copies that sync tools make of a card file edited on two machines at once.
// They are shown as cards of their own so that the user can merge them.
#pragma once

#include <string>
#include <string_view>

namespace dp::notes {

// Whether a file name in a list folder is a sync tool's conflict copy of a card:
//   Syncthing          <id>.sync-conflict-<yyyymmdd>-<hhmmss>-<device>.md
//   Nextcloud/ownCloud <id> (conflicted copy <yyyy-mm-dd> <hhmmss>).md
//   Dropbox            <id> (<name>'s conflicted copy <yyyy-mm-dd>).md
bool is_conflict_copy(std::string_view name);

// A new random card id in the page's own form (UUID text).
std::string fresh_card_id();

}  // namespace dp::notes
