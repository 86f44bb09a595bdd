#include "platform/SingleInstance.h"

#include "tests/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrava {
namespace {

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    test::PrivateRuntime();
    auto first = std::make_unique<SingleInstance>("HIDloader");
    EXPECT_TRUE(first->IsFirst());
    SingleInstance second("HIDloader");
    EXPECT_FALSE(second.IsFirst());
    SingleInstance other("SomethingElse");
    EXPECT_TRUE(other.IsFirst());
    first.reset();
    SingleInstance third("HIDloader");
    EXPECT_TRUE(third.IsFirst());
}

}  // namespace
}  // namespace kestrava
