/*
 * Tests how SharedSettingsBlock opens, reads and writes a shared memory record guarded by a named
 * semaphore. OutsideBlock plays the other program: it creates both objects with chosen sizes,
 * modes and owner, and looks at the memory and the semaphore on its own. The tests first check
 * which objects are accepted, refused or reported absent, then that copies cover exactly one
 * record and leave the lock free. The block and lock must exist before OpenWith, since opening
 * does not create them.
 */
#include "platform/SharedSettingsBlock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrava {
namespace {

using Result = SharedSettingsBlock::OpenResult;
constexpr size_t kRecordSize = 1000;
constexpr off_t kSize = kRecordSize;
using Record = std::vector<std::byte>;

// Plays the outside program that creates the block and its lock.
class OutsideBlock {
  public:
    // The process id in the names keeps test programs that run at the same time apart.
    OutsideBlock()
        : block_("/kestrava-test-block-" + std::to_string(getpid())),
          lock_("/kestrava-test-lock-" + std::to_string(getpid())) {}
    // Both names outlive the process unless unlinked, and a leftover would make the next O_EXCL
    // creation fail. Unlinking a name that was never created just fails.
    ~OutsideBlock() {
        shm_unlink(block_.c_str());
        sem_unlink(lock_.c_str());
    }

    void CreateBlock(mode_t mode, off_t size, uid_t owner = geteuid()) {
        int fd = shm_open(block_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        // The mode is set separately because the one given at creation is cut by the umask: 0620
        // under umask 022 would become 0600 and the case would test nothing.
        ASSERT_EQ(fchmod(fd, mode), 0);
        if (owner != geteuid()) {
            // A group of -1 leaves the group unchanged.
            ASSERT_EQ(fchown(fd, owner, static_cast<gid_t>(-1)), 0);
        }
        close(fd);
    }
    void CreateLock(mode_t mode) {
        sem_t* lock = sem_open(lock_.c_str(), O_CREAT | O_EXCL, 0600, 1);
        ASSERT_NE(lock, SEM_FAILED);
        sem_close(lock);
        // On Linux, glibc keeps the semaphore "/name" as the file /dev/shm/sem.name, hence the
        // dropped slash. chmod gets round the umask here too.
        ASSERT_EQ(chmod(("/dev/shm/sem." + lock_.substr(1)).c_str(), mode), 0);
    }
    Result OpenWith(SharedSettingsBlock& block) { return block.Open(block_, lock_); }

    // The outside program's own view of the block.
    void WithView(const std::function<void(std::byte*)>& use) {
        int fd = shm_open(block_.c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        void* view = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // The mapping stays valid after the descriptor is closed.
        close(fd);
        ASSERT_NE(view, MAP_FAILED);
        use(static_cast<std::byte*>(view));
        munmap(view, kSize);
    }
    // 1 means free, as created; 0 would mean that a read or write kept the lock.
    int LockValue() {
        sem_t* lock = sem_open(lock_.c_str(), 0);
        int value = -1;
        sem_getvalue(lock, &value);
        sem_close(lock);
        return value;
    }

  private:
    std::string block_;
    std::string lock_;
};

// When block or lock is false that object is not created, and its mode and size have no effect.
struct OpenCase {
    const char* name;
    bool block;
    mode_t blockMode;
    off_t size;
    bool lock;
    mode_t lockMode;
    Result expected;
};

TEST(SharedSettingsBlockTest, UsedOnlyWhenPrivateToThisUserAndLargeEnough) {
    const OpenCase cases[] = {
        {"private, exact size", true, 0600, kSize, true, 0600, Result::Opened},
        {"larger than the record", true, 0600, kSize + 4096, true, 0600, Result::Opened},
        {"group may read", true, 0640, kSize, true, 0600, Result::Opened},
        {"group may write", true, 0620, kSize, true, 0600, Result::Refused},
        {"others may write", true, 0602, kSize, true, 0600, Result::Refused},
        {"one byte short", true, 0600, kSize - 1, true, 0600, Result::Refused},
        {"empty", true, 0600, 0, true, 0600, Result::Refused},
        {"lock writable by others", true, 0600, kSize, true, 0666, Result::Refused},
        {"no lock", true, 0600, kSize, false, 0, Result::Absent},
        {"no block", false, 0, 0, true, 0600, Result::Absent},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new one for each case, so its destructor removes the names before the next case
        // creates them again.
        OutsideBlock outside;
        if (c.block) outside.CreateBlock(c.blockMode, c.size);
        if (c.lock) outside.CreateLock(c.lockMode);
        SharedSettingsBlock block(kRecordSize);
        EXPECT_EQ(outside.OpenWith(block), c.expected);
        EXPECT_EQ(block.IsAvailable(), c.expected == Result::Opened);
        Record record(kRecordSize);
        EXPECT_EQ(block.Read(record), c.expected == Result::Opened);
    }
}

TEST(SharedSettingsBlockTest, RefusedWhenAnotherUserOwnsIt) {
    // Only root may give a file away. The mode is 0600 and the size is right, so the owner alone
    // decides the refusal.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the block to another user";
    OutsideBlock outside;
    outside.CreateBlock(0600, kSize, 65534);
    outside.CreateLock(0600);
    SharedSettingsBlock block(kRecordSize);
    EXPECT_EQ(outside.OpenWith(block), Result::Refused);
}

TEST(SharedSettingsBlockTest, NeverCreatesTheBlock) {
    SharedSettingsBlock block(kRecordSize);
    EXPECT_EQ(block.Open("/kestrava-test-nothing", "/kestrava-test-nothing-lock"), Result::Absent);
    // Opened without O_CREAT, so this succeeds only if the Open above had created the block.
    EXPECT_LT(shm_open("/kestrava-test-nothing", O_RDONLY, 0), 0);
    EXPECT_EQ(block.Open("no-slash", "/x"), Result::Absent);
}

TEST(SharedSettingsBlockTest, CopiesWholeRecordsAndReleasesTheLock) {
    OutsideBlock outside;
    // The 24 extra bytes start as zero and show whether a write runs past the record.
    outside.CreateBlock(0600, kSize + 24);
    outside.CreateLock(0600);
    SharedSettingsBlock block(kRecordSize);
    ASSERT_EQ(outside.OpenWith(block), Result::Opened);

    Record written(kRecordSize);
    // The product wraps at 256, so byte 37 holds 259 - 256 = 3. The varied pattern exposes shifted
    // or partial copies.
    for (size_t i = 0; i < written.size(); ++i) written[i] = std::byte(i * 7);
    ASSERT_TRUE(block.Write(written));
    EXPECT_EQ(outside.LockValue(), 1);
    outside.WithView([&](std::byte* view) {
        EXPECT_EQ(std::memcmp(view, written.data(), kRecordSize), 0);
        EXPECT_EQ(view[kRecordSize], std::byte{0}) << "nothing beyond the record is written";
        // Changing the first and last byte from outside shows that Read takes the whole record
        // from shared memory and not from what was written earlier.
        view[0] = std::byte{0xEE};
        view[kRecordSize - 1] = std::byte{0xDD};
    });

    Record read(kRecordSize);
    ASSERT_TRUE(block.Read(read));
    EXPECT_EQ(outside.LockValue(), 1);
    written.front() = std::byte{0xEE};
    written.back() = std::byte{0xDD};
    EXPECT_EQ(read, written);
}

TEST(SharedSettingsBlockTest, OnlyWholeRecordsAreCopied) {
    OutsideBlock outside;
    outside.CreateBlock(0600, kSize);
    outside.CreateLock(0600);
    SharedSettingsBlock block(kRecordSize);
    ASSERT_EQ(outside.OpenWith(block), Result::Opened);
    // Sizes 999, 1001 and 0 must all be turned down, and the ones filling the buffer show that a
    // failed Read leaves it untouched.
    for (size_t size : {kRecordSize - 1, kRecordSize + 1, size_t{0}}) {
        Record wrong(size, std::byte{1});
        EXPECT_FALSE(block.Write(wrong)) << size;
        EXPECT_FALSE(block.Read(wrong)) << size;
        EXPECT_EQ(wrong, Record(size, std::byte{1})) << size;
    }
    EXPECT_EQ(outside.LockValue(), 1);
}

}  // namespace
}  // namespace kestrava
