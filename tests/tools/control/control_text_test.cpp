// The `kestrava` command's reading of its arguments and its output for people and scripts.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "tools/control/ControlText.h"

namespace kestrava::control {
namespace {

// Loaded once, on first use, from the source tree's own language file, so the expected texts below
// are tied to the wording in en.lang.
const StringTable& English() {
    static const StringTable table = StringTable::FromFile(KESTRAVA_SOURCE_DIR "/lang/en.lang");
    return table;
}

// One command line and what it must parse to. When error is true the other expectations are not
// looked at, so the Verb::Help in those rows is only a filler.
struct ParseCase {
    QStringList arguments;
    Verb verb;
    bool json;
    QString profile;
    bool error;
};

class ParseCommands : public ::testing::TestWithParam<ParseCase> {};

// The error flag is compared first, and for lines meant to fail the test ends there: the remaining
// fields of a failed command are left unspecified.
TEST_P(ParseCommands, ReadsVerbOptionsAndProfile) {
    const ParseCase& c = GetParam();
    const Command command = ParseCommand(c.arguments, English());
    EXPECT_EQ(!command.error.isEmpty(), c.error) << c.arguments.join(' ').toStdString();
    if (c.error) return;
    EXPECT_EQ(command.verb, c.verb);
    EXPECT_EQ(command.json, c.json);
    EXPECT_EQ(command.profile, c.profile);
}

// The rows pin down that no arguments at all means help, that --json is taken by status and watch
// but refused by apply, and that profile needs exactly one argument. "My Raid" is one argument
// with a blank in it and passes, while "1", "2" are two and fail.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommands,
    ::testing::Values(ParseCase{{}, Verb::Help, false, "", false},
                      ParseCase{{"status"}, Verb::Status, false, "", false},
                      ParseCase{{"status", "--json"}, Verb::Status, true, "", false},
                      ParseCase{{"watch", "--json"}, Verb::Watch, true, "", false},
                      ParseCase{{"profile", "2"}, Verb::Profile, false, "2", false},
                      ParseCase{{"profile", "My Raid"}, Verb::Profile, false, "My Raid", false},
                      ParseCase{{"apply"}, Verb::Apply, false, "", false},
                      ParseCase{{"open"}, Verb::Open, false, "", false},
                      ParseCase{{"--help"}, Verb::Help, false, "", false},
                      ParseCase{{"profile"}, Verb::Help, false, "", true},
                      ParseCase{{"profile", "1", "2"}, Verb::Help, false, "", true},
                      ParseCase{{"apply", "--json"}, Verb::Help, false, "", true},
                      ParseCase{{"status", "extra"}, Verb::Help, false, "", true},
                      ParseCase{{"reboot"}, Verb::Help, false, "", true}));

// What the user typed, the four profile names, and the zero-based index expected from them.
struct ChoiceCase {
    QString text;
    QStringList names;
    int index;  // -1: an error
};

class ChooseProfiles : public ::testing::TestWithParam<ChoiceCase> {};

// An absent index is folded to -1 so that one comparison covers both outcomes. A choice carries
// either an index or an error, never both, and the error must quote what the user typed.
TEST_P(ChooseProfiles, NumberFirstThenExactNameThenTheOneNameIgnoringCase) {
    const ChoiceCase& c = GetParam();
    const ProfileChoice choice = ChooseProfile(c.text, c.names, English());
    EXPECT_EQ(choice.index.value_or(-1), c.index) << c.text.toStdString();
    EXPECT_EQ(choice.error.isEmpty(), c.index >= 0);
    if (c.index < 0) {
        EXPECT_TRUE(choice.error.contains(c.text)) << choice.error.toStdString();
    }
}

const QStringList kDefault{"#1", "#2", "#3", "#4"};
// Typed numbers count from one and indices from zero, so "4" gives 3, while "0", "5" and "-1" fall
// outside 1 to 4 and fail. "raid" finds "Raid" when that is the only match ignoring case, but is
// refused when "RAID" is there too; typing "Raid" exactly settles the same list at index 1.
INSTANTIATE_TEST_SUITE_P(Table, ChooseProfiles,
                         ::testing::Values(ChoiceCase{"1", kDefault, 0}, ChoiceCase{"4", kDefault, 3},
                                           ChoiceCase{"0", kDefault, -1}, ChoiceCase{"5", kDefault, -1},
                                           ChoiceCase{"-1", kDefault, -1}, ChoiceCase{"#3", kDefault, 2},
                                           ChoiceCase{"", {"", "", "", ""}, -1},
                                           ChoiceCase{"raid", {"#1", "Raid", "#3", "#4"}, 1},
                                           ChoiceCase{"raid", {"RAID", "Raid", "#3", "#4"}, -1},
                                           ChoiceCase{"Raid", {"RAID", "Raid", "#3", "#4"}, 1},
                                           ChoiceCase{"2", {"3", "#2", "#3", "#4"}, 1},  // numbers win
                                           ChoiceCase{"shooter", kDefault, -1}));

// Profile index 1 is active, the keyboard is connected and nothing is being applied; only the
// second profile has a game. Both output tests below start from this status.
MonitorStatus Example() {
    return MonitorStatus{1, true, false, {"#1", "Raid", "#3", "#4"}, {"", "/games/raid", "", ""}};
}

// Index 1 must print as 2, in the heading and in the list, where the star marks it. A profile
// without a game gets no bracketed part. The comparison is exact, so blanks and the final line
// break count.
TEST(StatusOutput, TextShowsProfileKeyboardAndGamesNumberedFromOne) {
    EXPECT_EQ(StatusText(Example(), English()).toStdString(),
              "Active profile: 2 (Raid)\n"
              "Keyboard: connected\n"
              "Applying: no\n"
              "Profiles:\n"
              "   1  #1\n"
              " * 2  Raid  (game: /games/raid)\n"
              "   3  #3\n"
              "   4  #4\n");
}

// Scripts must be able to pass a number from this output straight back to the profile command, so
// index 1 reads 2 and the last of the four entries reads 4.
TEST(StatusOutput, JsonNumbersProfilesAsTheCommandTakesThem) {
    const QJsonObject json = StatusJson(Example());
    EXPECT_EQ(json.value("profile").toInt(), 2);
    EXPECT_EQ(json.value("profile_name").toString(), "Raid");
    EXPECT_TRUE(json.value("keyboard_connected").toBool());
    EXPECT_FALSE(json.value("applying").toBool());
    const QJsonArray profiles = json.value("profiles").toArray();
    // An ASSERT, because the entries are indexed right after it.
    ASSERT_EQ(profiles.size(), 4);
    EXPECT_EQ(profiles[1].toObject().value("game").toString(), "/games/raid");
    EXPECT_EQ(profiles[3].toObject().value("number").toInt(), 4);
}

// Only the current profile and a single name are supplied. The name list must be padded from one
// entry to four and the game list from none to four, so that index 3, the last profile, can still
// be printed.
TEST(StatusOutput, MissingPropertiesGiveFourEmptyProfilesNotACrash) {
    const MonitorStatus status =
        StatusFromProperties({{"CurrentProfile", 3u}, {"ProfileNames", QStringList{"a"}}}, {});
    EXPECT_EQ(status.profile, 3);
    EXPECT_EQ(status.names, (QStringList{"a", "", "", ""}));
    EXPECT_EQ(status.games.size(), 4);
    EXPECT_FALSE(StatusText(status, English()).isEmpty());
}

// One event with both of its renderings: the line for people and the JSON for scripts.
struct WatchCase {
    WatchEvent event;
    QString line;
    QString json;
};

// Takes the zero-based index, as the event carries it; both renderings add one.
WatchEvent Profile(int profile, const QString& reason) {
    WatchEvent e{WatchEvent::Kind::Profile};
    e.profile = profile;
    e.reason = reason;
    return e;
}
// For the events that carry a single yes or no. The kind decides its meaning, and with it the JSON
// key: connected, applying or success.
WatchEvent Flag(WatchEvent::Kind kind, bool flag) {
    WatchEvent e{kind};
    e.flag = flag;
    return e;
}

class WatchLines : public ::testing::TestWithParam<WatchCase> {};

// Only the text form is given the names, so the JSON identifies a profile by number alone. The
// JSON is compared as a string, which fixes compact output with the keys in alphabetical order, as
// QJsonObject keeps them.
TEST_P(WatchLines, OneLineForPeopleAndOneJsonObjectForScripts) {
    const WatchCase& c = GetParam();
    EXPECT_EQ(WatchLine(c.event, {"#1", "Raid", "#3", "#4"}, English()), c.line);
    EXPECT_EQ(WatchJson(c.event), c.json);
}

// Profile(1, "game") reads "profile 2 (Raid)" because index 1 is the second name. The end of
// applying has an empty line for people but still a JSON object, so scripts see both edges.
// MonitorGone carries no value, and its JSON holds the event name alone.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchLines,
    ::testing::Values(WatchCase{Profile(1, "game"), "profile 2 (Raid): game",
                                R"({"event":"profile","profile":2,"reason":"game"})"},
                      WatchCase{Flag(WatchEvent::Kind::Keyboard, false), "keyboard not connected",
                                R"({"connected":false,"event":"keyboard"})"},
                      WatchCase{Flag(WatchEvent::Kind::Applying, true), "applying...",
                                R"({"applying":true,"event":"applying"})"},
                      WatchCase{Flag(WatchEvent::Kind::Applying, false), "",
                                R"({"applying":false,"event":"applying"})"},
                      WatchCase{Flag(WatchEvent::Kind::ApplyFinished, false),
                                "apply finished: not everything reached the keyboard",
                                R"({"event":"apply_finished","success":false})"},
                      WatchCase{WatchEvent{WatchEvent::Kind::MonitorGone}, "The monitor has stopped.",
                                R"({"event":"monitor_gone"})"}));

}  // namespace
}  // namespace kestrava::control
