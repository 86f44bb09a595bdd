#pragma once
// What the attached keyboard holds of each item of an apply, as this monitor wrote it since the
// attach, so an apply sends only the items whose bytes differ. The protocol cannot read the
// keyboard's memory back: whatever may have changed it unseen (an attach, a resume, a new session,
// a transfer that failed or went unanswered) makes the owner forget, and the next apply is a
// full push.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "monitor/link/ApplySettings.h"
#include "settings/SettingsRecord.h"

namespace kestrava {

class KeyboardMemory {
  public:
    // Nothing is known any more: the next plan is the full push.
    void Forget();
    bool Known() const { return known_; }

    // The steps that bring the keyboard to what the full push of record would leave, in the full
    // push's order: every step while nothing is known; otherwise the select when the keyboard is
    // not on the record's profile (nothing: it did not answer), the report rate with it or when it
    // changed, each profile's matrix and defined-key table together when either changed, and each
    // macro stream and lighting command that changed.
    ApplyPlan Plan(const SettingsRecord& record, std::optional<int> keyboardProfile) const;

    // Every step of plan (made by Plan) reached the keyboard: it now holds their payloads.
    void Remember(const SettingsRecord& record, const ApplyPlan& plan);

  private:
    static constexpr size_t kItems = 1 + 2 * kProfileCount + kProfileCount * kMacroKeyCount + kProfileCount;
    static std::optional<size_t> ItemOf(const ApplyStep& step);
    bool Holds(const SettingsRecord& record, const ApplyStep& step) const;

    bool known_ = false;
    // Per item, the payload the keyboard was last sent; nothing for an item never written (a
    // lighting command the profiles have not asked for).
    std::array<std::optional<std::vector<uint8_t>>, kItems> held_{};
};

}  // namespace kestrava
