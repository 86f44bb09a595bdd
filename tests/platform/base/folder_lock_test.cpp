// The settings folder's lock: one holder at a time, across processes and within one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/FolderLock.h"
#include "tests/support/PrivateFolder.h"

namespace kestrava {
namespace {

TEST(FolderLock, ASecondHolderWaitsForTheFirstAndGivesUpAtItsLimit) {
    test::PrivateFolder folder;
    // Held through a pointer so that reset below can release the lock in the middle of the test.
    auto first = std::make_unique<FolderLock>(folder.Path());
    ASSERT_TRUE(first->Held());
    EXPECT_FALSE(FolderLock(folder.Path(), 30).Held()) << "held elsewhere: given up after 30 ms";

    bool secondHeld = false;
    // Uses the default limit, which has to outlast the 50 ms for which the first holder keeps the
    // lock.
    std::thread second([&] { secondHeld = FolderLock(folder.Path()).Held(); });
    // Gives the thread time to start waiting. If it starts later, it finds the lock free and the
    // test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first.reset();
    // The flag is a plain bool written by the other thread, so it may be read only after the join.
    second.join();
    EXPECT_TRUE(secondHeld) << "taken once the first let go";
}

TEST(FolderLock, AMissingFolderIsNotLockedAndNothingIsCreated) {
    test::PrivateFolder folder;
    const std::filesystem::path missing = folder.Path() / "not-yet";
    EXPECT_FALSE(FolderLock(missing, 10).Held());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace kestrava
