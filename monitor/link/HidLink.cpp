/*
 * Passes the input collection from discovery to the reader thread under a mutex, and gets that
 * thread moving by setting the read event or cancelling its read.
 */
#include "monitor/link/HidLink.h"

namespace kestrava {

std::shared_ptr<HidDevice> HidLink::InputDevice() const {
    std::lock_guard lock(inputMutex_);
    return inputDevice_;
}

void HidLink::ReplaceInputDevice(std::shared_ptr<HidDevice> device, uint16_t reportLength) {
    std::shared_ptr<HidDevice> old;
    {
        std::lock_guard lock(inputMutex_);
        old = std::move(inputDevice_);
        inputDevice_ = std::move(device);
        inputReportLength = reportLength;
    }
    // Outside the lock, so a slow cancel cannot hold up InputDevice.
    if (old) old->CancelRead();
    readEvent.Set();
}

void HidLink::CancelInputRead() {
    if (auto device = InputDevice()) device->CancelRead();
}

void HidLink::SetDevicePresent(bool present) {
    devicePresent = present ? 1 : 0;
    if (present)
        readEvent.Set();
    else
        CancelInputRead();
}

}  // namespace kestrava
