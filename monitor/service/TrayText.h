#pragma once
#include <QString>

namespace kestrava::ostrum {

// The tray tooltip holds at most 127 characters (UTF-16 units, as the tray record counts them);
// a cut never splits a surrogate pair.
QString CutTooltip(const QString& text);

}  // namespace kestrava::ostrum
