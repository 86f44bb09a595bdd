#pragma once
// Finding the keyboard's two vendor collections. Each returns 1 when it opened what it looks for
// and 0 otherwise; the caller decides what absence means.

#include "monitor/link/HidLink.h"

namespace kestrava {

// Opens the input collection, then stops. Always run first.
int EnumHidVender(HidLink& link);
// Opens the feature collection and sets the device-present flag. Run after EnumHidVender.
int EnumHidHandle(HidLink& link);
// Opens the input collection when met and the feature collection, then stops.
int DiscoverKeyboard(HidLink& link);

}  // namespace kestrava
