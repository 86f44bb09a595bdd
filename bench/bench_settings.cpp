// Load and save of a whole settings folder: config.ini and four full profiles, every one of the
// 32 macro entries of each profile filled.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "settings/SettingsFiles.h"

namespace {

using namespace kestrava;

std::unique_ptr<SettingsRecord> FullRecord() {
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    SetAllProfileDefaults(*record);
    record->CurrentProfile = 1;
    record->KeyboardPlugIn = 1;
    std::mt19937 random(7);
    for (int p = 0; p < kProfileCount; ++p) {
        ProfileBlock& profile = record->Profiles[p];
        const std::u16string game = u"/home/player/games/arena/bin/arena-" + std::u16string(1, u'0' + p);
        std::copy(game.begin(), game.end(), profile.GameFile);
        for (int k = 0; k < kMacroEntryCount; ++k) {
            MacroKeyInfo& entry = profile.MacroKeyInfo[k];
            entry.Index = static_cast<uint8_t>(k);
            entry.Kind = 3;
            const std::u16string name = u"Macro " + std::u16string(1, u'A' + k % 26);
            std::copy(name.begin(), name.end(), entry.Name);
            entry.EventCount = kMaxMacroEvents;
            entry.RepeatCount = 1;
            for (MacroEvent& event : entry.Events)
                event = {static_cast<uint8_t>(4 + random() % 40), static_cast<uint8_t>(1 + random() % 2),
                         static_cast<uint16_t>(random() % 500)};
            const std::u16string path = u"/usr/bin/program-" + std::u16string(1, u'a' + k % 26);
            std::copy(path.begin(), path.end(), entry.ProgramPath);
        }
    }
    return record;
}

class SettingsFolder {
  public:
    SettingsFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("kestrava-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_ / "config");
    }
    ~SettingsFolder() { std::filesystem::remove_all(path_); }
    std::string Folder() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

void BM_LoadAllSettings(benchmark::State& state) {
    SettingsFolder folder;
    SaveAllSettings(*FullRecord(), folder.Folder());
    auto record = std::make_unique<SettingsRecord>();
    ClearRecord(*record);
    for (auto _ : state) {
        LoadAllSettings(*record, folder.Folder());
        benchmark::DoNotOptimize(record->Profiles[3].MacroKeyInfo[31].Events[49]);
    }
}
BENCHMARK(BM_LoadAllSettings)->Unit(benchmark::kMillisecond);

void BM_SaveAllSettings(benchmark::State& state) {
    SettingsFolder folder;
    const auto record = FullRecord();
    SaveAllSettings(*record, folder.Folder());
    auto loaded = std::make_unique<SettingsRecord>();
    ClearRecord(*loaded);
    LoadAllSettings(*loaded, folder.Folder());  // config.ini as it is in use, with its blobs
    for (auto _ : state) benchmark::DoNotOptimize(SaveAllSettings(*record, folder.Folder()));
}
BENCHMARK(BM_SaveAllSettings)->Unit(benchmark::kMillisecond);

// The costliest files a reader still accepts: 16 MB in the most lines allowed, each line a
// section whose name is widened, or every unit widened to UTF-16.
std::string LargestAcceptedFile(int shape) {
    const std::size_t length = kMaxIniFileBytes / kMaxIniLines;
    std::string line;
    switch (shape) {
        case 0:  // section headers, every name stored
            line = "[" + std::string(length - 4, 'x') + "]\r\n";
            break;
        case 1:  // UTF-8 text: one character outside ASCII makes every line wide
            line = "k=\xC3\xA9" + std::string(length - 6, 'x') + "\n";
            break;
        default:  // line ends only, the most lines a file may have
            line = "\n";
            break;
    }
    std::string bytes;
    bytes.reserve(line.size() * kMaxIniLines);
    for (std::size_t i = 0; i < kMaxIniLines; ++i) bytes += line;
    return bytes;
}

void BM_LoadLargestAcceptedFile(benchmark::State& state) {
    SettingsFolder folder;
    const std::filesystem::path path = folder.Folder() + "config.ini";
    {
        const std::string bytes = LargestAcceptedFile(static_cast<int>(state.range(0)));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    for (auto _ : state) {
        const IniDocument document = IniDocument::Load(path);
        if (document.LoadState() != IniLoadState::Loaded) state.SkipWithError("refused");
        benchmark::DoNotOptimize(document.GetInt("Setting", "CurrentProfile", -1));
    }
}
BENCHMARK(BM_LoadLargestAcceptedFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
