/*
 * Lets a test talk to a simulated keyboard through the real socket and look inside it at the same
 * time. The server runs in its own thread and reaches the keyboard through a wrapper that forwards
 * reports, control commands and event collection under a mutex. The test's own access takes the
 * same mutex. Setup listens before it starts the thread, so clients can connect as soon as it
 * returns.
 */
#pragma once
// A kestrava-sim keyboard served on a private temporary socket from a thread of the test.

#include "sim/SimKeyboard.h"
#include "sim/VirtualHidServer.h"
#include "tests/support/PrivateFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kestrava::sim {

// Lets the test look at the keyboard while the server thread uses it.
class LockedKeyboard : public VirtualKeyboard {
  public:
    // Keeps references only: the keyboard and the mutex must outlive this object.
    LockedKeyboard(SimKeyboard& inner, std::mutex& mutex) : inner_(inner), mutex_(mutex) {}
    bool Plugged() const override {
        std::lock_guard l(mutex_);
        return inner_.Plugged();
    }
    uint32_t Generation() const override {
        std::lock_guard l(mutex_);
        return inner_.Generation();
    }
    std::vector<HidCollectionInfo> Collections() const override { return inner_.Collections(); }
    bool SetFeature(uint8_t c, std::span<const uint8_t> r) override {
        std::lock_guard l(mutex_);
        return inner_.SetFeature(c, r);
    }
    bool GetFeature(uint8_t c, std::span<uint8_t> r) override {
        std::lock_guard l(mutex_);
        return inner_.GetFeature(c, r);
    }
    bool Write(uint8_t c, std::span<const uint8_t> r) override {
        std::lock_guard l(mutex_);
        return inner_.Write(c, r);
    }
    std::string Control(std::string_view c, bool* a) override {
        std::lock_guard l(mutex_);
        return inner_.Control(c, a);
    }
    std::vector<VirtualKeyboardEvent> TakeEvents() override {
        std::lock_guard l(mutex_);
        return inner_.TakeEvents();
    }
    void PeerRefused() override {
        std::lock_guard l(mutex_);
        inner_.PeerRefused();
    }

  private:
    SimKeyboard& inner_;
    std::mutex& mutex_;
};

class SimServerFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        socketPath_ = folder_ + "/sim.socket";
        std::string error;
        ASSERT_TRUE(server_.Listen(socketPath_, &error)) << error;
        thread_ = std::thread([this] { server_.Run(stop_); });
    }

    void TearDown() override { StopServer(); }

    void StopServer() {
        // Safe to repeat: after the first join the thread is no longer joinable, so a test may
        // stop the server before TearDown does.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    template <typename F>
    auto WithKeyboard(F f) {
        // Held while f runs, so f must not wait for an answer from the server, which needs this
        // mutex. State used afterwards has to be returned as a copy.
        std::lock_guard lock(mutex_);
        return f(keyboard_);
    }

    test::PrivateFolder privateFolder_{"kestrava-sim-test"};
    std::string folder_ = privateFolder_.Path().string();
    std::string socketPath_;
    std::mutex mutex_;
    SimKeyboard keyboard_;
    LockedKeyboard locked_{keyboard_, mutex_};
    VirtualHidServer server_{locked_};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kestrava::sim
