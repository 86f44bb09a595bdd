#pragma once
// Files made new, never opened where someone else may have put something first: in a folder
// other users may write (a shared, sticky one) a fixed name can be taken before us, and a link
// planted there would be followed.

#include <filesystem>
#include <string_view>

namespace kestrava {

// Replaces target with bytes through a temporary file beside it whose name is random and which
// is created only if nobody made it (O_CREAT|O_EXCL|O_NOFOLLOW); false when it cannot be done.
bool ReplaceThroughFreshTemporary(const std::filesystem::path& target, std::string_view bytes);

// Whether this user can create files in folder, tried in a private folder of a random name made
// inside it (and removed again), so nothing anyone planted there is opened.
bool CanCreateFilesIn(const std::filesystem::path& folder);

}  // namespace kestrava
