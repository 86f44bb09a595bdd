/*
 * Shortens tooltip text to the tray's limit.
 */
#include "monitor/service/TrayText.h"

#include "monitor/service/MonitorMessages.h"

namespace kestrava::ostrum {

QString CutTooltip(const QString& text) {
    if (text.size() <= kTooltipMaxChars) return text;
    qsizetype length = kTooltipMaxChars;
    // A high surrogate at index 126 is dropped too, leaving 126 units.
    if (text.at(length - 1).isHighSurrogate()) --length;
    return text.left(length);
}

}  // namespace kestrava::ostrum
