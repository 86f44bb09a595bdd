/*
 * Gives the numbers under which the command's texts are looked up in a StringTable. They run from
 * 1800 to 1827 without a gap and no two are alike, so a new text needs a number of its own and an
 * entry in the tables.
 */
#pragma once
// The `kestrava` command's texts in the string tables.

namespace kestrava::control {

constexpr int kStringUsage = 1800;
constexpr int kStringNoMonitor = 1801;
constexpr int kStringNoBus = 1802;
constexpr int kStringNoSuchProfile = 1803;
constexpr int kStringRefused = 1804;
constexpr int kStringActiveProfile = 1805;
constexpr int kStringKeyboard = 1806;
constexpr int kStringConnected = 1807;
constexpr int kStringNotConnected = 1808;
constexpr int kStringApplying = 1809;
constexpr int kStringYes = 1810;
constexpr int kStringNo = 1811;
constexpr int kStringProfiles = 1812;
constexpr int kStringGame = 1813;
constexpr int kStringApplied = 1814;
constexpr int kStringNotApplied = 1815;
// WatchLine fills this text with the profile's number counted from 1, its name and the reason, in
// that order.
constexpr int kStringWatchProfile = 1816;
constexpr int kStringWatchApplyStarted = 1817;
constexpr int kStringWatchApplyOk = 1818;
constexpr int kStringWatchApplyFailed = 1819;
constexpr int kStringWatchNames = 1820;
constexpr int kStringMonitorGone = 1821;
constexpr int kStringUnknownVerb = 1822;
constexpr int kStringAmbiguousName = 1823;
constexpr int kStringBadOption = 1824;
constexpr int kStringProfileSelected = 1825;
constexpr int kStringWatchKeyboard = 1826;
constexpr int kStringExitCodes = 1827;

}  // namespace kestrava::control
