/*
 * Checks how SingleInstance decides whether this is the first running copy. Holders of the same
 * name compete, other names stay independent, and a lock that cannot be taken is a third outcome
 * of its own. The tests steer the lock's location through the XDG environment variables.
 */
#include "platform/SingleInstance.h"

#include "tests/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace kestrava {
namespace {

using State = SingleInstance::State;

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    test::PrivateRuntime();
    auto first = std::make_unique<SingleInstance>("HIDloader");
    EXPECT_EQ(first->GetState(), State::First);
    SingleInstance second("HIDloader");
    EXPECT_EQ(second.GetState(), State::Another);
    SingleInstance other("SomethingElse");
    EXPECT_EQ(other.GetState(), State::First);
    // The second holder is still alive when the third is built, so a refused instance must not
    // keep the name occupied.
    first.reset();
    SingleInstance third("HIDloader");
    EXPECT_EQ(third.GetState(), State::First);
}

// Without a private folder nobody can tell whether another copy runs: never "first".
TEST(SingleInstanceTest, NoPrivateFolderMeansNoLockRatherThanARunningCopy) {
    const std::string& runtime = test::PrivateRuntime();
    const std::string refused = runtime + "/refused";
    std::filesystem::create_directories(refused + "/kestrava");
    chmod((refused + "/kestrava").c_str(), 0777);
    std::ofstream(runtime + "/cache-file") << "x";
    setenv("XDG_RUNTIME_DIR", refused.c_str(), 1);
    // The cache path is a regular file, so no folder can be created below it and the fallback
    // fails too.
    setenv("XDG_CACHE_HOME", (runtime + "/cache-file").c_str(), 1);
    SingleInstance instance("HIDloader");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(instance.GetState(), State::Unavailable);
    EXPECT_FALSE(instance.IsFirst());
}

}  // namespace
}  // namespace kestrava
