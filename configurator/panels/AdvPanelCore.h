#pragma once
// What the advanced page decides, without widgets: polling rate and response time go together
// (500 Hz with 2 ms, 1000 Hz with 1 ms) whichever of them the user changes.

#include <QString>

#include <cstdint>
#include <vector>

#include "settings/SettingsRecord.h"

namespace kestrava {

constexpr int32_t kPollingRate500 = 1;
constexpr int32_t kPollingRate1000 = 2;

// The response menu's items, and the ids no menu offers (4 and 8 ms).
constexpr quint32 kResponse1ms = 2001;
constexpr quint32 kResponse2ms = 2002;
constexpr quint32 kResponse4ms = 2003;
constexpr quint32 kResponse8ms = 2004;

struct ResponseMenuItem {
    quint32 id = 0;
    QString text;
};
std::vector<ResponseMenuItem> ResponseMenuItems();

void Choose500Hz(ProfileBlock& profile);
void Choose1000Hz(ProfileBlock& profile);
// Stores the response time of id (2001 .. 2004), with the rate that goes with 1 or 2 ms.
// False for any other id.
bool StoreResponseChoice(ProfileBlock& profile, quint32 id);

// What the page shows of a profile. A rate other than 1 or 2 checks neither button.
struct AdvancedView {
    bool checked500 = false;
    bool checked1000 = false;
    QString response;  // "%d ms"
};
AdvancedView ViewOf(const ProfileBlock& profile);

// Enter, Escape and Space would press a focused button or end the main window: the page drops them.
bool SwallowsKey(int qtKey);

}  // namespace kestrava
