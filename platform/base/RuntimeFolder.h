#pragma once
// The private folder where our sockets and lock files live.

#include <string>

namespace kestrava {

// $XDG_RUNTIME_DIR/kestrava, or /tmp/kestrava-<uid> without XDG_RUNTIME_DIR; created with mode 0700.
// Returns the empty string when the folder cannot be made private to this user (another user owns
// it, it is a link, or others may write it), so nobody can plant or read our endpoints.
std::string RuntimeFolder();

}  // namespace kestrava
