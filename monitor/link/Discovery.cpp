/*
 * Walks the HID collections the backend lists and opens the keyboard's input collection, its
 * feature collection, or both, storing the opened devices in the link. The three entry points
 * share one walk and differ in a WalkStyle, which carries the aim and the wording of the debug
 * lines. Examine answers for one collection whether to go on, give up or finish, and Walk turns
 * that into 1 or 0.
 */
#include "monitor/link/Discovery.h"

#include <vector>

#include "monitor/link/DebugFormat.h"
#include "platform/base/DebugOut.h"
#include "protocol/KestravaProtocol.h"

namespace kestrava {
namespace {

enum class Aim { Input, Feature, Both };

// Both lines are printf formats that Examine fills with a fixed argument list, so a new style must
// keep the specifiers in the same order and of the same types.
struct WalkStyle {
    Aim aim;
    const char* attributeLine;
    const char* capabilitiesLine;
};

constexpr WalkStyle kVenderStyle{Aim::Input, "EnumHidVender PID:%04x,VID:%04x,VersionNumber:%04x\n",
                                 "DevicePath:%s,Usage:0x%04x,UsagePage:0x%04x,FeatureReportByteLength:0x%04x,"
                                 "InputReportByteLength:0x%x,OutputReportByteLength:0x%x\n"};
constexpr WalkStyle kHandleStyle{
    Aim::Feature, "EnumHidHandle PID:%04x,VID:%04x,VersionNumber:%04x\n",
    "EnumHidHandle DevicePath:%s,Usage:0x%04x,UsagePage:0x%04x,FeatureReportByteLength:0x%04x,"
    "InputReportByteLength:0x%x,OutputReportByteLength:0x%x\n"};
constexpr WalkStyle kDiscoverStyle{
    Aim::Both, "PID:%04x\n,VID:%04x\n,VersionNumber:%04x\n",
    "DevicePath:%s,nUsage:0x%04x, UsagePage:0x%04x,FeatureReportByteLength:0x%04x,"
    "InputReportByteLength:0x%x,OutputReportByteLength:0x%x\n"};

bool IsInputCollection(const HidCollectionInfo& c) {
    return c.usage == protocol::kCollectionUsage && c.usagePage == protocol::kInputUsagePage &&
           c.inputReportLength != 0;
}

bool IsFeatureCollection(const HidCollectionInfo& c) {
    return c.usage == protocol::kCollectionUsage && c.usagePage == protocol::kFeatureUsagePage &&
           c.featureReportLength == protocol::kFeatureReportLength;
}

bool IsKestrava(const HidCollectionInfo& c) {
    return c.vendorId == protocol::kVendorId && c.productId == protocol::kProductId;
}

// What one examined collection tells the walk to do.
enum class Step { Next, Fail, Succeed };

Step OpenInput(HidLink& link, const HidCollectionInfo& c, const WalkStyle& style) {
    HidError error = HidError::None;
    std::unique_ptr<HidDevice> device = link.backend.Open(c.path, HidAccess::Read, &error);
    // When just the input collection is sought, one that refuses access is skipped and the walk
    // goes on; with Aim::Both the same refusal ends it.
    if (!device) return style.aim == Aim::Input && error == HidError::AccessDenied ? Step::Next : Step::Fail;
    link.ReplaceInputDevice(std::move(device), c.inputReportLength);
    if (style.aim == Aim::Input) return Step::Succeed;
    DebugOut("CreateFile hHidHandleRead successful\n");
    // With Aim::Both the input collection alone is not enough: the walk goes on to look for the
    // feature collection.
    return Step::Next;
}

Step OpenFeature(HidLink& link, const HidCollectionInfo& c, const WalkStyle& style) {
    HidError error = HidError::None;
    std::unique_ptr<HidDevice> device = link.backend.Open(c.path, HidAccess::ReadWrite, &error);
    if (!device) return Step::Fail;
    link.featureDevice = std::move(device);
    link.featureReportLength = c.featureReportLength;
    // Set once the feature device is open; opening the input collection does not mark the device
    // present here.
    link.SetDevicePresent(true);
    if (style.aim == Aim::Both) DebugOut("CreateFile hHidHandle successful\n");
    return Step::Succeed;
}

Step Examine(HidLink& link, const HidCollectionInfo& c, const WalkStyle& style) {
    // Stored before the checks, so after a walk it names the last collection examined, which need
    // not be the keyboard's.
    link.devicePath = c.path;
    // The query open: a collection this user may not open is someone else's device, skip it.
    HidError access = link.backend.Probe(c.path);
    if (access == HidError::AccessDenied) return Step::Next;
    if (access != HidError::None) return Step::Fail;

    DebugLine(style.attributeLine, c.productId, c.vendorId, c.versionNumber);
    if (!IsKestrava(c)) return Step::Next;
    DebugOut("Find our hid device.Success\n");
    DebugLine(style.capabilitiesLine, c.path.c_str(), c.usage, c.usagePage, c.featureReportLength,
              c.inputReportLength, c.outputReportLength);

    if (style.aim != Aim::Feature && IsInputCollection(c)) return OpenInput(link, c, style);
    if (style.aim != Aim::Input && IsFeatureCollection(c)) return OpenFeature(link, c, style);
    return Step::Next;
}

int Walk(HidLink& link, const WalkStyle& style) {
    std::vector<HidCollectionInfo> collections;
    if (!link.backend.Enumerate(collections)) return 0;
    for (const HidCollectionInfo& c : collections) {
        switch (Examine(link, c, style)) {
            case Step::Next:
                continue;
            case Step::Fail:
                return 0;
            case Step::Succeed:
                return 1;
        }
    }
    // Reached when the list ran out. With Aim::Both the result is 0 even if the input collection
    // was opened, and that device stays in the link.
    DebugOut("SetupDiEnumDeviceInterfaces failed.\n");
    return 0;
}

}  // namespace

int EnumHidVender(HidLink& link) {
    return Walk(link, kVenderStyle);
}

int EnumHidHandle(HidLink& link) {
    return Walk(link, kHandleStyle);
}

// The walk stops at the feature collection, so an input collection listed after it is not opened.
int DiscoverKeyboard(HidLink& link) {
    return Walk(link, kDiscoverStyle);
}

}  // namespace kestrava
