// A full apply run, in real time, through the virtual backend into kestrava-sim: the keyboard's
// state afterwards must be what the encoders produced, and its report timestamps must show the
// protocol's pauses.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "monitor/link/ApplySettings.h"
#include "monitor/link/Discovery.h"
#include "monitor/link/Encoders.h"
#include "monitor/link/Protocol.h"
#include "platform/hid/linux/VirtualHidBackend.h"
#include "settings/KeyboardDelay.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

const QString kSim = QStringLiteral(KESTRAVA_BIN_DIR "/kestrava-sim");

// The real clock, keeping the sum of the pauses asked for and of the time really slept.
class PauseCountingClock final : public Clock {
  public:
    // Adds the requested pause before sleeping and measures the real sleep around the call. The
    // requested sum depends only on the code under test, so it can be compared exactly, while the
    // slept sum varies with the scheduler.
    void SleepMs(int ms) override {
        asked_ += ms;
        auto start = std::chrono::steady_clock::now();
        real_.SleepMs(ms);
        slept_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    int64_t NowMs() override { return real_.NowMs(); }
    int64_t AskedMs() const { return asked_; }
    double SleptMs() const { return slept_; }

  private:
    RealClock real_;
    int64_t asked_ = 0;
    double slept_ = 0;
};

// Two lower-case digits for each byte, so {0x05, 0xE3} gives "05e3", the form in which the
// simulator's JSON holds its byte arrays.
std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// Profiles that use every part of the payloads: remaps (one to the left Windows key), each
// macro-key kind, lighting levels with and without a command, both report rates.
void FillRecord(SettingsRecord& record) {
    SetAllProfileDefaults(record);
    // Differs from the profile the keyboard starts on, so the test can tell a real switch from a
    // value that was already there.
    record.CurrentProfile = 2;
    for (int p = 0; p < kProfileCount; ++p) {
        ProfileBlock& profile = record.Profiles[p];
        // Over profiles 0 to 3 the rate runs 1, 2, 1, 2, the response time 2, 1, 2, 1 and the
        // pulsation 2, 3, 4, 0. Neighbouring profiles differ in each of them, so a payload sent to
        // the wrong neighbour shows up.
        profile.PollingRate = p % 2 + 1;
        profile.iResponTime = 2 - p % 2;
        profile.iLtPulsation = p == 3 ? 0 : p + 2;
        profile.LtEffectType = p + 1;
        // The remapped position moves with the profile (45, 46, 47, 48), which makes the four key
        // matrices distinct.
        profile.standardkey[45 + p] = 0xE3;                        // A, S, D or F to left Windows
        profile.standardkey[31] = static_cast<uint8_t>(0x1D - p);  // Q to Z, Y, X, W
        const uint8_t kinds[kMacroKeyCount] = {3, 2, 6, 9, 10, 3};
        for (int key = 0; key < kMacroKeyCount; ++key) {
            MacroKeyInfo& entry = profile.MacroKeyInfo[key];
            entry.Kind = kinds[key];
            entry.Modifiers = key == 3 ? 4 : 1;
            entry.KeyCode = key == 2 ? 0xB9 : key == 3 ? 0x3D : 0x06;
            entry.RepeatCount = key + 1;
            // Three events are written into each entry, but only key 0 counts the third, a press
            // with a 2000 ms delay and no release after it. The other entries must stop after two.
            entry.EventCount = key == 0 ? 3 : 2;
            entry.Events[0] = {static_cast<uint8_t>(0x04 + p), 1, 50};
            entry.Events[1] = {static_cast<uint8_t>(0x04 + p), 2, 0};
            entry.Events[2] = {0x05, 1, 2000};
        }
    }
}

// Gives each test its own simulator process, socket and folder. The folder name holds the process
// id, which is the same for the tests of one run, so SetUp clears what an earlier test may have
// left.
class ApplyAgainstSim : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("kestrava-apply-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        socket = (folder / "sim.socket").string();
        settingsFolder = (folder / "settings").string() + "/";

        sim.setProgram(kSim);
        sim.setArguments({"serve", "--socket", QString::fromStdString(socket)});
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000)) << "kestrava-sim did not start";
        // A started process may not listen yet. Polls for the socket file up to 200 times at 25
        // ms, about 5 seconds, and the assertion after it turns a timeout into a failure.
        for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(std::filesystem::exists(socket));
    }
    void TearDown() override {
        // Asks the simulator to end and kills it only after 5 seconds. The folder goes last, since
        // the socket of the running simulator lies in it.
        sim.terminate();
        if (!sim.waitForFinished(5000)) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        std::filesystem::remove_all(folder);
    }

    // Runs a second, short-lived kestrava-sim that queries the serving one through the socket. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value; a failed query also gives an empty object.
    QJsonObject State() {
        QProcess state;
        state.start(kSim, {"state", "--json", "--socket", QString::fromStdString(socket)});
        EXPECT_TRUE(state.waitForFinished(10000));
        EXPECT_EQ(state.exitCode(), 0);
        return QJsonDocument::fromJson(state.readAllStandardOutput()).object();
    }

    std::filesystem::path folder;
    std::string socket;
    std::string settingsFolder;
    QProcess sim;
};

// Saves a filled record to files, applies from an empty one and compares the simulator's state
// with the encoders' output for the reloaded profiles.
TEST_F(ApplyAgainstSim, KeyboardEndsUpWithWhatWasSentAndThePacing) {
    auto saved = std::make_unique<SettingsRecord>();
    ClearRecord(*saved);
    FillRecord(*saved);
    ASSERT_TRUE(CreateSettingsFolders(settingsFolder));
    ASSERT_TRUE(SaveAllSettings(*saved, settingsFolder));

    VirtualHidBackend backend(socket);
    PauseCountingClock clock;
    HidLink link(backend, clock);
    ASSERT_EQ(EnumHidVender(link), 1);
    ASSERT_EQ(EnumHidHandle(link), 1);

    auto record = std::make_unique<SettingsRecord>();
    // Left empty on purpose: the contents can arrive only through the reload hook, so the later
    // comparisons also prove that the apply run reloads the files.
    ClearRecord(*record);
    int finished = 0;
    double reloadMs = 0;
    ApplyHooks hooks{
        [&](SettingsRecord& r) {
            auto begin = std::chrono::steady_clock::now();
            LoadAllSettings(r, settingsFolder);
            reloadMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        },
        [&] { ++finished; }};
    auto start = std::chrono::steady_clock::now();
    ApplySettingsToKeyboard(link, *record, hooks);
    auto elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(finished, 1);
    // By the counts and pauses in the next test, data reports account for 4*10*100 + 4*2*50 +
    // 24*2*50 = 6800 ms of this sum; the rest is pauses elsewhere in the run. A change to any
    // pause or report count moves the total.
    EXPECT_EQ(clock.AskedMs(), 8210) << "the keyboard starts on profile 0, the record is on 2";
    double overhead = elapsedMs - static_cast<double>(clock.AskedMs());
    std::printf(
        "apply run: %.1f ms, pauses %lld ms, beyond the pauses %.1f ms (%.3f%%), of which sleeping "
        "longer than asked %.1f ms, reloading the files %.1f ms\n",
        elapsedMs, static_cast<long long>(clock.AskedMs()), overhead,
        100.0 * overhead / static_cast<double>(clock.AskedMs()),
        clock.SleptMs() - static_cast<double>(clock.AskedMs()), reloadMs);
    // Stored in whole microseconds so that the fraction of a millisecond survives the cast: 1.5 ms
    // becomes 1500.
    RecordProperty("overhead_us", static_cast<int>(overhead * 1000));

    QJsonObject state = State();
    EXPECT_EQ(state["protocol_errors"].toInt(), 0)
        << QJsonDocument(state["errors"].toArray()).toJson().toStdString();
    EXPECT_EQ(state["active_profile"].toInt(), 2);
    EXPECT_EQ(state["report_rate"].toInt(), record->Profiles[2].PollingRate);
    EXPECT_EQ(state["response_time"].toInt(), record->Profiles[2].iResponTime);

    QJsonArray profiles = state["profiles"].toArray();
    ASSERT_EQ(profiles.size(), 4);
    for (int p = 0; p < kProfileCount; ++p) {
        SCOPED_TRACE("profile " + std::to_string(p));
        const ProfileBlock& profile = record->Profiles[p];
        // Fatal, because the expected values below are encoded from the reloaded record; if the
        // reload were wrong, the keyboard could agree with the wrong data.
        ASSERT_EQ(std::memcmp(profile.standardkey, saved->Profiles[p].standardkey, kKeyMatrixSize), 0)
            << "the reload gave back what was saved";
        QJsonObject got = profiles[p].toObject();
        KeyMatrixBuild matrix = BuildKeyMatrix(profile);
        EXPECT_EQ(got["key_matrix"].toString().toStdString(), Hex(matrix.cells));
        EXPECT_EQ(got["defined_keys"].toString().toStdString(), Hex(BuildDefinedKeys(profile, p, matrix)));
        QJsonArray streams = got["macro_streams"].toArray();
        ASSERT_EQ(streams.size(), kMacroKeyCount);
        for (int key = 0; key < kMacroKeyCount; ++key) {
            MacroKeyStream stream = BuildMacroKeyStream(profile, key);
            EXPECT_EQ(streams[key].toString().toStdString(),
                      Hex(std::span<const uint8_t>(stream.data(), 128)))
                << key;
        }
        uint8_t level = 0, effect = 0;
        if (LightingForProfile(profile, level, effect)) {
            EXPECT_EQ(got["lighting"].toObject()["level"].toInt(), level);
            EXPECT_EQ(got["lighting"].toObject()["effect"].toInt(), effect);
        } else {
            // The simulator shows a negative level until a lighting command arrives, so this
            // proves that none was sent for the profile.
            EXPECT_LT(got["lighting"].toObject()["level"].toInt(), 0) << "no lighting command";
        }

        // Decoded: both remaps, and the recorded macro with its delays.
        EXPECT_EQ(got["remaps"].toArray().size(), 2);
        QJsonArray events = got["macros"].toArray()[0].toObject()["events"].toArray();
        ASSERT_EQ(events.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const MacroEvent& sent = profile.MacroKeyInfo[0].Events[i];
            QJsonObject e = events[i].toObject();
            EXPECT_EQ(e["code"].toInt(), sent.Code) << i;
            EXPECT_EQ(e["action"].toString() == "press", sent.Action == 1) << i;
            EXPECT_EQ(e["delay_ms"].toInt(), sent.Delay) << i;
        }
        // FillRecord sets RepeatCount to key + 1, which is 1 for macro 0.
        EXPECT_EQ(got["macros"].toArray()[0].toObject()["repeat"].toInt(), 1);
    }
}

// The gap before each data report, from the simulator's clock: at least the pause of the
// transfer it belongs to (lower bounds only: sleeping never ends early).
TEST_F(ApplyAgainstSim, ReportTimestampsShowTheProtocolPauses) {
    auto saved = std::make_unique<SettingsRecord>();
    ClearRecord(*saved);
    FillRecord(*saved);
    // Matches the profile the keyboard starts on. The record is already filled and the hooks are
    // empty, so no files are involved here.
    saved->CurrentProfile = 0;
    VirtualHidBackend backend(socket);
    RealClock clock;
    HidLink link(backend, clock);
    ASSERT_EQ(EnumHidVender(link), 1);
    ASSERT_EQ(EnumHidHandle(link), 1);
    ApplySettingsToKeyboard(link, *saved, {});

    QProcess state;
    state.start(kSim, {"state", "--json", "--socket", QString::fromStdString(socket)});
    ASSERT_TRUE(state.waitForFinished(10000));
    QJsonArray reports = QJsonDocument::fromJson(state.readAllStandardOutput()).object()["reports"].toArray();

    int headers[3] = {0, 0, 0};  // key matrix, defined keys, macro streams
    int dataReports = 0;
    // A header report sets the pause for the data reports after it, and each gap is measured from
    // the report just before. With a 0x0C header, data at 500 ms and the next report at 600.2 ms,
    // the gap of 100.2 passes the bound of 99; the 1 ms of slack absorbs timestamp differences.
    int pause = 0;    // the pause that follows each data report of the current transfer
    double last = 0;  // time of the previous report
    bool afterData = false;
    for (const QJsonValue& value : reports) {
        QJsonObject r = value.toObject();
        double t = r["t_ms"].toDouble();
        QByteArray bytes = QByteArray::fromHex(r["bytes"].toString().toLatin1());
        QString kind = r["kind"].toString();
        if (kind == "feature" && bytes.size() >= 2) {
            uint8_t code = static_cast<uint8_t>(bytes[1]);
            // Only the first feature report after data is held to the pause. Clearing the flag
            // below keeps the gap between a header and its first data report, or between two
            // feature reports, unchecked.
            if (afterData) {
                EXPECT_GE(t - last, pause - 1.0) << "pause after the last data report";
            }
            if (code == 0x0C || code == 0x0D || code == 0x10) {
                ++headers[code == 0x0C ? 0 : code == 0x0D ? 1 : 2];
                pause = code == 0x0C ? 100 : 50;
            }
            afterData = false;
        } else if (kind == "output") {
            ++dataReports;
            if (afterData) {
                EXPECT_GE(t - last, pause - 1.0) << "between data reports";
            }
            afterData = true;
        }
        last = t;
    }
    EXPECT_EQ(headers[0], 4);
    EXPECT_EQ(headers[1], 4);
    // One stream for each of 6 macro keys in 4 profiles. With ten data reports for a matrix and
    // two for each table or stream, the total is 40 + 8 + 48 = 96.
    EXPECT_EQ(headers[2], 24);
    EXPECT_EQ(dataReports, 4 * 10 + 4 * 2 + 24 * 2);
}

// Quick taps and key rollover as a recording gives them (delays of 1 to 9 ms): the keyboard reads
// every event, in order, with the delays it can keep.
TEST_F(ApplyAgainstSim, MacroWithDelaysUnderTenMsReachesTheKeyboardReadable) {
    auto profile = std::make_unique<ProfileBlock>();
    std::memset(profile.get(), 0, sizeof(ProfileBlock));
    MacroKeyInfo& entry = profile->MacroKeyInfo[0];
    entry.Kind = kKindMacro;
    entry.RepeatCount = 1;
    // The second key goes down before the first is released, which gives the rollover; the last
    // two events are a plain tap. The delays lie on both sides of 10 ms, and one is 0.
    const MacroEvent events[] = {{0x04, 1, 3}, {0x16, 1, 6}, {0x04, 2, 4}, {0x16, 2, 0}, {0x07, 1, 30}, {0x07, 2, 9}};
    std::copy(std::begin(events), std::end(events), entry.Events);
    entry.EventCount = std::size(events);
    VirtualHidBackend backend(socket);
    RealClock clock;
    HidLink link(backend, clock);
    ASSERT_EQ(EnumHidVender(link), 1);
    ASSERT_EQ(EnumHidHandle(link), 1);
    MacroKeyStream stream = BuildMacroKeyStream(*profile, 0);
    // Sends this one stream directly, without an apply run, and reads it back below as macro 0 of
    // profile 0.
    SetTKeyMacro2KB(link, 0, 0, std::span<const uint8_t, protocol::kMacroStreamSentBytes>(stream.data(), 128));

    QJsonObject macro = State()["profiles"].toArray()[0].toObject()["macros"].toArray()[0].toObject();
    // Fatal, since without decoded events there is nothing to compare; the message shows how the
    // simulator described the stream instead.
    ASSERT_EQ(macro["kind"].toString(), "events") << macro["text"].toString().toStdString();
    QJsonArray got = macro["events"].toArray();
    ASSERT_EQ(got.size(), static_cast<qsizetype>(std::size(events)));
    for (int i = 0; i < got.size(); ++i) {
        QJsonObject e = got[i].toObject();
        EXPECT_EQ(e["code"].toInt(), events[i].Code) << i;
        EXPECT_EQ(e["action"].toString() == "press", events[i].Action == 1) << i;
        // Expects the delay after KeyboardDelay's conversion, not the recorded one, because the
        // keyboard cannot keep every short delay as it was recorded.
        EXPECT_EQ(e["delay_ms"].toInt(), KeyboardDelay(events[i].Delay)) << i;
    }
}

}  // namespace
}  // namespace kestrava
