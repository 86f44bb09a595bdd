#include "monitor/service/HidKeyboardLink.h"

#include "monitor/link/ApplySettings.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Protocol.h"

namespace kestrava::ostrum {

HidKeyboardLink::HidKeyboardLink(std::unique_ptr<HidBackend> backend, std::function<void(int)> onProfileSwitched)
    : m_backend(std::move(backend)), m_link(*m_backend, m_clock), m_reader(m_link, std::move(onProfileSwitched)) {}

// The reader uses the link: it must end first.
HidKeyboardLink::~HidKeyboardLink() { m_reader.Stop(); }

bool HidKeyboardLink::EnumHidVender() { return kestrava::EnumHidVender(m_link) == 1; }
bool HidKeyboardLink::EnumHidHandle() { return kestrava::EnumHidHandle(m_link) == 1; }
bool HidKeyboardLink::DiscoverKeyboard() { return kestrava::DiscoverKeyboard(m_link) == 1; }
bool HidKeyboardLink::DevicePresent() const { return m_link.devicePresent.load() == 1; }

void HidKeyboardLink::SetDevicePresent(bool present) {
    m_link.devicePresent = present ? 1 : 0;
    // A reader blocked on a keyboard that left goes back to waiting for the next one.
    if (!present) m_link.CancelInputRead();
}

std::string HidKeyboardLink::GetFwVersion() { return kestrava::GetFwVersion(m_link); }
int HidKeyboardLink::ReadCurProfile() { return kestrava::ReadCurProfile(m_link); }

void HidKeyboardLink::SelectProfile(int profile) {
    CommandRecord command = SelectProfileCommand(static_cast<uint8_t>(profile));
    SendCommand(m_link, command);
}

void HidKeyboardLink::LinkStart() {
    CommandRecord command = LinkStartCommand();
    SendCommand(m_link, command);
}

int HidKeyboardLink::ApplySettingsToKeyboard(SettingsRecord& record) {
    return kestrava::ApplySettingsToKeyboard(m_link, record, ApplyHooks{});
}

void HidKeyboardLink::ResumeReader() { m_reader.Start(); }

}  // namespace kestrava::ostrum
