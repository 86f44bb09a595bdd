#pragma once
// Whether a profile's GameFile names the program in front. A GameFile holds a Unix path (its
// links resolved, so a game bound through a link still matches) or, in a profile made on
// Windows, a Windows path that matches the same program run by Wine or Proton. Whole paths are
// compared ignoring letter case; a Steam game also matches by its place inside a Steam library,
// so a profile made on Windows finds the game Proton runs from the Linux library.

#include <QString>

#include <array>
#include <string>

#include "monitor/service/MonitorPorts.h"
#include "settings/SettingsRecord.h"

namespace kestrava::ostrum {

// The foreground paths once per tick, in the form they are compared in.
struct ForegroundNames {
    explicit ForegroundNames(const ForegroundPaths& paths);
    QString image, windowsPath, hostPath;
    QString steamPart;  // the program's place inside a Steam library, if it is in one
    uint32_t steamAppId = 0;
};

struct GameFileTarget {
    QString path;       // links resolved
    QString steamPart;  // its place inside a Steam library, if it is in one
    uint32_t steamAppId = 0;  // the Steam game whose folder holds it, 0 for none
};

// What each profile's GameFile names, worked out when its text changes or after Forget(), not on
// every tick: resolving links and reading Steam's manifests cost file system calls.
class GameFileTargets {
  public:
    const GameFileTarget& Of(int profile, const char16_t (&gameFile)[kGameFileUnits],
                             ForegroundSource& resolver);
    void Forget();  // the settings were read again: links may point elsewhere now

  private:
    struct Entry {
        bool known = false;
        std::u16string text;
        GameFileTarget target;
    };
    std::array<Entry, kProfileCount> entries_;
};

bool GameFileMatches(const GameFileTarget& target, const ForegroundNames& front);

}  // namespace kestrava::ostrum
