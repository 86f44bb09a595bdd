#pragma once
// The keyboard link over a HID backend (hidapi or the virtual keyboard), with its reader thread.

#include <functional>
#include <memory>

#include "monitor/link/Clock.h"
#include "monitor/link/HidLink.h"
#include "monitor/link/InputReader.h"
#include "monitor/service/MonitorPorts.h"

namespace kestrava::ostrum {

class HidKeyboardLink final : public KeyboardLink {
  public:
    // onProfileSwitched runs on the reader thread.
    HidKeyboardLink(std::unique_ptr<HidBackend> backend, std::function<void(int profile)> onProfileSwitched);
    ~HidKeyboardLink() override;

    bool EnumHidVender() override;
    bool EnumHidHandle() override;
    bool DiscoverKeyboard() override;
    bool DevicePresent() const override;
    void SetDevicePresent(bool present) override;
    std::string GetFwVersion() override;
    std::optional<int> ReadCurProfile() override;
    void SelectProfile(int profile) override;
    void LinkStart() override;
    ApplyPlan ApplySettingsToKeyboard(const SettingsRecord& record, const ApplyPlan& plan,
                                      const StepSent& stepSent) override;
    bool SendApplyStep(const SettingsRecord& record, const ApplyStep& step) override;
    void ResumeReader() override;

    HidBackend& Backend() { return *backend_; }

  private:
    std::unique_ptr<HidBackend> backend_;
    RealClock clock_;  // after backend_: it asks the backend how long the pauses are
    HidLink link_;
    InputReader reader_;
};

}  // namespace kestrava::ostrum
