/*
 * Turns a choice of response time into profile fields, and those fields into what is shown. The 1
 * ms and 2 ms choices go through the same functions as the polling rates, so rate and time change
 * together.
 */
#include "configurator/panels/AdvPanelCore.h"

#include <Qt>

namespace kestrava {

std::vector<ResponseMenuItem> ResponseMenuItems() {
    return {{kResponse1ms, QStringLiteral("1 ms")}, {kResponse2ms, QStringLiteral("2 ms")}};
}

void Choose500Hz(ProfileBlock& profile) {
    profile.PollingRate = kPollingRate500;
    profile.iResponTime = 2;
}

void Choose1000Hz(ProfileBlock& profile) {
    profile.PollingRate = kPollingRate1000;
    profile.iResponTime = 1;
}

bool StoreResponseChoice(ProfileBlock& profile, quint32 id) {
    switch (id) {
        case kResponse1ms:
            Choose1000Hz(profile);
            return true;
        case kResponse2ms:
            Choose500Hz(profile);
            return true;
        // From here only the response time changes; the polling rate stays as it was.
        case kResponse4ms:
            profile.iResponTime = 4;
            return true;
        case kResponse8ms:
            profile.iResponTime = 8;
            return true;
        default:
            // An unknown id leaves the profile untouched.
            return false;
    }
}

// Any other polling rate leaves both flags false.
AdvancedView ViewOf(const ProfileBlock& profile) {
    return {profile.PollingRate == kPollingRate500, profile.PollingRate == kPollingRate1000,
            QStringLiteral("%1 ms").arg(profile.iResponTime)};
}

bool SwallowsKey(int qtKey) {
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Escape ||
           qtKey == Qt::Key_Space;
}

}  // namespace kestrava
