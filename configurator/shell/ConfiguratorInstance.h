#pragma once
// One configurator per user session. The first takes the title "Kestrava", so the monitor's
// answers always reach the window that asked; a later start asks that one to come to the front
// and ends, as desktop programs do.

namespace kestrava {

class Endpoint;

enum class TitleClaim {
    Claimed,     // this process holds the title
    HandedOver,  // another configurator holds it and was asked to come to the front
    Unavailable  // no endpoint can be made here; run without one
};

// Opens the endpoint under the configurator's title, or hands over to the holder. A holder that
// is just ending is waited for, up to limitMs.
TitleClaim ClaimConfiguratorTitle(Endpoint& endpoint, int limitMs = 3000);

}  // namespace kestrava
