#pragma once
// The virtual keyboard as the socket server sees it: two collections, plug state, the firmware,
// and the control commands of the kestrava-sim command line.

#include "sim/Firmware.h"
#include "sim/VirtualHidServer.h"

#include <ostream>
#include <string>
#include <vector>

namespace kestrava::sim {

class SimKeyboard : public VirtualKeyboard {
  public:
    explicit SimKeyboard(Firmware::Clock clock = {});

    bool Plugged() const override { return plugged_; }
    uint32_t Generation() const override { return generation_; }
    std::vector<HidCollectionInfo> Collections() const override;
    bool SetFeature(uint8_t collection, std::span<const uint8_t> report) override;
    bool GetFeature(uint8_t collection, std::span<uint8_t> report) override;
    bool Write(uint8_t collection, std::span<const uint8_t> report) override;
    // Commands: "state [--json] [--no-reports]", "press-profile N", "send-input HEX", "unplug",
    // "plug", "reset", "fault [--no-answer] [--answer] [--drop N] [--drop-skip N] [--unplug-after N]
    // [--clear]".
    std::string Control(std::string_view command, bool* accepted) override;
    std::vector<VirtualKeyboardEvent> TakeEvents() override;
    void PeerRefused() override { firmware_.CountRefusedPeer(); }

    void Unplug();
    void Plug();
    bool SendInput(std::vector<uint8_t> report);
    Firmware& GetFirmware() { return firmware_; }
    // Writes one line per report, as it is recorded, to out (nullptr: quiet).
    void SetReportLog(std::ostream* out) { log_ = out; }

  private:
    void UnplugIfAsked();
    bool Logged(bool result);
    std::string ControlFault(const std::vector<std::string>& words, bool* accepted);

    Firmware firmware_;
    bool plugged_ = true;
    uint32_t generation_ = 1;
    std::vector<VirtualKeyboardEvent> events_;
    std::ostream* log_ = nullptr;
};

// Applies the fault option at words[i] (moving i past its count): --no-answer, --answer, --clear,
// --drop N, --drop-skip N, --unplug-after N. False with *error for anything else.
bool ApplyFaultOption(const std::vector<std::string>& words, size_t& i, Faults& faults, std::string* error);

// Parses "--drop N" style counts: a whole number in [0, most], else nothing.
bool ParseCount(const std::string& text, long most, long* value);

}  // namespace kestrava::sim
