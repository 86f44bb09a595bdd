/*
 * Puts the KeyboardLink port over the link functions and owns what they work on: the backend, the
 * clock, the shared HidLink and the reader thread. Most methods pass link_ to a free function and
 * turn its answer into the port's type. The reader shares link_ with the callers, starts with
 * ResumeReader and is stopped in the destructor.
 */
#include "monitor/service/HidKeyboardLink.h"

#include "monitor/link/ApplySettings.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Protocol.h"

namespace kestrava::ostrum {

// Members are built in the order they are declared, so backend_ already holds the moved pointer
// when the clock and the link use it.
HidKeyboardLink::HidKeyboardLink(std::unique_ptr<HidBackend> backend,
                                 std::function<void(int)> onProfileSwitched)
    : backend_(std::move(backend)), clock_(backend_->PauseDivisor()), link_(*backend_, clock_), reader_(link_, std::move(onProfileSwitched)) {}

// The reader uses the link: it must end first.
HidKeyboardLink::~HidKeyboardLink() {
    reader_.Stop();
}

bool HidKeyboardLink::EnumHidVender() {
    // Only 1 counts as success, here and in the next two methods; the qualified name reaches the
    // free function instead of this method.
    return kestrava::EnumHidVender(link_) == 1;
}
bool HidKeyboardLink::EnumHidHandle() {
    return kestrava::EnumHidHandle(link_) == 1;
}
bool HidKeyboardLink::DiscoverKeyboard() {
    return kestrava::DiscoverKeyboard(link_) == 1;
}
bool HidKeyboardLink::DevicePresent() const {
    return link_.devicePresent.load() == 1;
}

void HidKeyboardLink::SetDevicePresent(bool present) {
    // Stored before the read is cancelled, so a reader that wakes up already finds the keyboard
    // gone.
    link_.devicePresent = present ? 1 : 0;
    // A reader blocked on a keyboard that left goes back to waiting for the next one.
    if (!present) link_.CancelInputRead();
}

std::string HidKeyboardLink::GetFwVersion() {
    return kestrava::GetFwVersion(link_);
}
std::optional<int> HidKeyboardLink::ReadCurProfile() {
    return kestrava::AskCurProfile(link_);
}

void HidKeyboardLink::SelectProfile(int profile) {
    // The command carries the profile in one byte, so the number must lie between 0 and 255.
    CommandRecord command = SelectProfileCommand(static_cast<uint8_t>(profile));
    SendCommand(link_, command);
}

void HidKeyboardLink::LinkStart() {
    CommandRecord command = LinkStartCommand();
    SendCommand(link_, command);
}

ApplyPlan HidKeyboardLink::ApplySettingsToKeyboard(const SettingsRecord& record, const ApplyPlan& plan,
                                                   const StepSent& stepSent) {
    return SendApplyPlan(link_, record, plan, stepSent);
}

bool HidKeyboardLink::SendApplyStep(const SettingsRecord& record, const ApplyStep& step) {
    return kestrava::SendApplyStep(link_, record, step);
}

void HidKeyboardLink::ResumeReader() {
    reader_.Start();
}

}  // namespace kestrava::ostrum
