// How a Wine program's /proc entries are read: its command line and environment are another
// program's bytes, of any content.
#include "platform/base/WineProgram.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string windowsPath = kestrava::WindowsProgramOf(bytes);
    if (!windowsPath.empty()) {
        // What is taken is a drive path within the first word, and the drive can be split off it.
        if (windowsPath.size() >= size || windowsPath.find('/') != std::string::npos) std::abort();
        const auto drive = kestrava::SplitDrivePath(windowsPath);
        if (!drive || drive->device.size() != 2 || drive->rest.find('\\') != std::string::npos) std::abort();
    }
    for (bool complete : {false, true}) {
        const auto prefix = kestrava::WinePrefixOf(bytes, complete, "/home/monitor");
        if (prefix && (prefix->empty() || prefix->front() != '/')) std::abort();
    }
    kestrava::IsWineLoader(kestrava::WithoutDeletedMark(bytes));
    return 0;
}
