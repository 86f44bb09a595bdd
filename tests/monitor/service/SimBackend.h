/*
 * Adapts a SimKeyboard to the HidBackend interface. Enumerate, Probe and Open share one path
 * scheme that includes the keyboard's generation, so a path from an earlier attachment is no
 * longer found. Open devices remember their generation and refuse reports once it changes. The
 * keyboard is held by reference and must outlive both the backend and its devices.
 */
#pragma once
// The virtual keyboard's firmware in this process, offered as a HID backend whose pauses take no
// time: the monitor's real link, encoders and protocol write into it, and tests read its state.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hid/HidBackend.h"
#include "platform/hid/VirtualHidWire.h"
#include "sim/SimKeyboard.h"

namespace kestrava::ostrum::testing {

class SimBackend final : public HidBackend {
  public:
    explicit SimBackend(sim::SimKeyboard& keyboard) : keyboard_(keyboard) {}

    bool Enumerate(std::vector<HidCollectionInfo>& collections) override {
        collections.clear();
        // An unplugged keyboard is not an error: the call succeeds with an empty list.
        if (!keyboard_.Plugged()) return true;
        std::vector<HidCollectionInfo> own = keyboard_.Collections();
        for (size_t i = 0; i < own.size(); ++i) {
            // The position in the list becomes the collection number in the path. Open takes 1 as
            // the feature collection and 0 as the input one, so Collections has to list them in
            // that order.
            own[i].path = Path(static_cast<uint8_t>(i));
            collections.push_back(own[i]);
        }
        return true;
    }
    HidError Probe(const std::string& path) override { return Current(path) ? HidError::None : HidError::NotFound; }
    std::unique_ptr<HidDevice> Open(const std::string& path, HidAccess, HidError* error) override {
        const bool current = Current(path);
        if (error) *error = current ? HidError::None : HidError::NotFound;
        if (!current) return nullptr;
        // Current has already limited the path to the two known ones, so its last character is 0
        // or 1.
        return std::make_unique<Device>(keyboard_, keyboard_.Generation(),
                                        path.back() == '1' ? wire::kFeatureCollection : wire::kInputCollection);
    }
    // Far larger than any pause the link takes in milliseconds, such as 100, so dividing by it
    // leaves practically nothing.
    int PauseDivisor() const override { return 1000000; }

  private:
    // Reports to an earlier attachment's paths fail, as they do on the wire.
    class Device final : public HidDevice {
      public:
        Device(sim::SimKeyboard& keyboard, uint32_t generation, uint8_t collection)
            : keyboard_(keyboard), generation_(generation), collection_(collection) {}
        bool SetFeature(std::span<const uint8_t> data) override {
            // Same is tested first, so a report from an outdated device never reaches the
            // keyboard.
            return Same() && keyboard_.SetFeature(collection_, data);
        }
        bool GetFeature(std::span<uint8_t> data) override { return Same() && keyboard_.GetFeature(collection_, data); }
        bool Write(std::span<const uint8_t> data) override { return Same() && keyboard_.Write(collection_, data); }
        // No input reports here: a read waits until it is cancelled.
        int Read(std::span<uint8_t>, int) override {
            std::unique_lock lock(mutex_);
            // The flag keeps a cancel that comes before the read, which then returns at once.
            // Clearing it afterwards makes the next read wait again.
            cancelled_.wait(lock, [&] { return cancel_; });
            cancel_ = false;
            return 0;
        }
        void CancelRead() override {
            std::lock_guard lock(mutex_);
            cancel_ = true;
            cancelled_.notify_all();
        }

      private:
        bool Same() const { return keyboard_.Generation() == generation_; }
        sim::SimKeyboard& keyboard_;
        uint32_t generation_;
        uint8_t collection_;
        std::mutex mutex_;
        std::condition_variable cancelled_;
        bool cancel_ = false;
    };

    std::string Path(uint8_t collection) const {
        // Collection 1 of generation 3 is "sim:3:1"; once the generation is 4, Current refuses
        // that path.
        return "sim:" + std::to_string(keyboard_.Generation()) + ":" + std::to_string(collection);
    }
    bool Current(const std::string& path) const {
        return keyboard_.Plugged() && (path == Path(0) || path == Path(1));
    }

    sim::SimKeyboard& keyboard_;
};

}  // namespace kestrava::ostrum::testing
