#pragma once
// The private folder where our sockets and lock files live.

#include <string>

namespace kestrava {

// Where the folder may be: $XDG_RUNTIME_DIR, the temporary folder ($TMPDIR or /tmp) and the
// user's cache folder ($XDG_CACHE_HOME, else $HOME/.cache); empty when not known.
struct RuntimePlaces {
    std::string runtimeDir;
    std::string tempDir;
    std::string cacheDir;
};

// The places of this process's environment.
RuntimePlaces RuntimePlacesFromEnvironment();

struct RuntimeFolderChoice {
    std::string folder;   // empty when no private folder can be had
    std::string refusal;  // why a place was refused; the doctor shows it
};

// $XDG_RUNTIME_DIR/kestrava, or without XDG_RUNTIME_DIR the temporary folder's kestrava-<uid>.
// When that one is refused (another user made it first, it is a link, or others may write it),
// <cache>/kestrava-runtime, which no other user can make before us. Created with mode 0700.
RuntimeFolderChoice ChooseRuntimeFolder(const RuntimePlaces& places);

// ChooseRuntimeFolder(RuntimePlacesFromEnvironment()).folder; empty when no folder is private,
// so nobody can plant or read our endpoints.
std::string RuntimeFolder();

}  // namespace kestrava
