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
    std::string refusal;  // why the place was refused; the doctor shows it
};

// The one place for this environment, whatever other users do: $XDG_RUNTIME_DIR/kestrava; without
// XDG_RUNTIME_DIR, <cache>/kestrava-runtime, which no other user can make, move or take first;
// the temporary folder's kestrava-<uid> only when no cache folder is known or its path is too long
// for a socket address. Never another place when this one is refused: a choice that followed
// what others made would let them split the programs between two folders. Created with mode 0700.
RuntimeFolderChoice ChooseRuntimeFolder(const RuntimePlaces& places);

// ChooseRuntimeFolder(RuntimePlacesFromEnvironment()).folder, the same for every program and
// call of one environment; empty when the folder is not private, so nobody can plant or read
// our endpoints and locks.
std::string RuntimeFolder();

}  // namespace kestrava
