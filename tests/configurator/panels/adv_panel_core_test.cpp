// The advanced page's decisions: 500 Hz goes with 2 ms and 1000 Hz with 1 ms, whichever the
// user changes; what the page shows of a profile; the keys it drops.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "configurator/panels/AdvPanelCore.h"

namespace kestrava {
namespace {

// Apart from the menu list, each test builds a profile with a chosen rate and response, calls one
// AdvPanelCore function on it and compares the two fields or the returned view. PollingRate is a
// code, 1 for 500 Hz and 2 for 1000 Hz, while iResponTime counts milliseconds. ProfileWith fills a
// whole record with defaults and returns a copy of its first profile, so the copy outlives the
// record.
std::unique_ptr<ProfileBlock> ProfileWith(int pollingRate, int responseTime) {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    auto profile = std::make_unique<ProfileBlock>(record->Profiles[0]);
    profile->PollingRate = pollingRate;
    profile->iResponTime = responseTime;
    return profile;
}

TEST(AdvPanelCore, TheResponseMenuOffersOneAndTwoMilliseconds) {
    const std::vector<ResponseMenuItem> items = ResponseMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 2001u);
    EXPECT_EQ(items[0].text, "1 ms");
    EXPECT_EQ(items[1].id, 2002u);
    EXPECT_EQ(items[1].text, "2 ms");
}

TEST(AdvPanelCore, EveryChoiceStoresTheRateAndResponseThatGoTogether) {
    using Choice = std::function<void(ProfileBlock&)>;
    // Wraps a menu id as a Choice so that rows can mix ids with the Choose functions; it also
    // expects each id to be accepted.
    const auto menu = [](quint32 id) {
        return [id](ProfileBlock& p) { EXPECT_TRUE(StoreResponseChoice(p, id)); };
    };
    const struct {
        const char* name;
        int rate, response;  // before
        Choice choose;
        // Ids 2001 and 2002 move the rate too, so (1, 2) becomes (2, 1) for 1 ms; 2003 and 2004
        // leave it, so (0, 2) becomes (0, 8) for 8 ms.
        int rateAfter, responseAfter;
    } cases[] = {
        {"500 Hz from 1000 Hz", 2, 1, Choose500Hz, 1, 2},
        {"500 Hz again", 1, 2, Choose500Hz, 1, 2},
        {"1000 Hz from 500 Hz", 1, 2, Choose1000Hz, 2, 1},
        {"1000 Hz from a broken rate", 0, 8, Choose1000Hz, 2, 1},
        {"1 ms", 1, 2, menu(2001), 2, 1},
        {"2 ms", 2, 1, menu(2002), 1, 2},
        {"4 ms keeps the rate", 2, 1, menu(2003), 2, 4},
        {"8 ms keeps the rate", 1, 2, menu(2004), 1, 8},
        {"8 ms keeps a broken rate", 0, 2, menu(2004), 0, 8},
    };
    for (const auto& c : cases) {
        auto profile = ProfileWith(c.rate, c.response);
        c.choose(*profile);
        EXPECT_EQ(profile->PollingRate, c.rateAfter) << c.name;
        EXPECT_EQ(profile->iResponTime, c.responseAfter) << c.name;
    }
}

TEST(AdvPanelCore, OtherIdsStoreNothing) {
    // 2000 and 2005 lie just outside the accepted ids 2001 to 2004.
    for (quint32 id : {0u, 2000u, 2005u, 2013u, 1003u}) {
        auto profile = ProfileWith(1, 2);
        EXPECT_FALSE(StoreResponseChoice(*profile, id)) << id;
        EXPECT_EQ(profile->PollingRate, 1) << id;
        EXPECT_EQ(profile->iResponTime, 2) << id;
    }
}

TEST(AdvPanelCore, TheViewFollowsTheProfile) {
    const struct {
        int rate, response;
        // Only rates 1 and 2 check a button; 0, 3 and -1 check neither. The caption follows the
        // response alone, even at 0.
        bool checked500, checked1000;
        QString caption;
    } cases[] = {
        {1, 2, true, false, "2 ms"},                                 // a fresh profile
        {2, 1, false, true, "1 ms"},  {0, 2, false, false, "2 ms"},  // a loaded broken rate
        {3, 4, false, false, "4 ms"}, {-1, 8, false, false, "8 ms"}, {2, 0, false, true, "0 ms"},
    };
    for (const auto& c : cases) {
        auto profile = ProfileWith(c.rate, c.response);
        const AdvancedView view = ViewOf(*profile);
        EXPECT_EQ(view.checked500, c.checked500) << c.rate;
        EXPECT_EQ(view.checked1000, c.checked1000) << c.rate;
        EXPECT_EQ(view.response, c.caption) << c.response;
        EXPECT_EQ(profile->PollingRate, c.rate) << "showing changes nothing";
    }
}

}  // namespace
}  // namespace kestrava
