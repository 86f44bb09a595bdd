#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include "platform/base/DebugOut.h"
#include "settings/IniFile.h"

namespace kestrava {

namespace {

std::mutex observerMutex;
FileWriteObserver observer;

void NotifyWritten(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer) observer(path);
}

// A name in the target's folder that no other writer uses at the same time.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string suffix =
        ".tmp" + std::to_string(random() % 1000000000) + "_" + std::to_string(counter++);
    std::filesystem::path temp = target;
    temp += suffix;
    return temp;
}

// What a load refused to read (a pipe, a device, a folder, an oversized file) is not the
// settings' to replace: a user would lose it silently.
bool RefusesReplacement(const std::filesystem::path& target) {
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    std::string reason;
    if (error || !std::filesystem::is_regular_file(status))
        reason = "not a regular file";
    else if (std::filesystem::file_size(target, error) > kMaxIniFileBytes || error)
        reason = "too large";
    else
        return false;
    DebugOut("not saved over " + target.string() + ": " + reason + "\n");
    return true;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // "x": never reuse a file that is already there.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && closed) return true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace

void SetFileWriteObserver(FileWriteObserver newObserver) {
    std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(newObserver);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // A symbolic link is replaced itself: its target may be anything, anywhere.
    const std::filesystem::path& target = path;
    if (RefusesReplacement(target)) return false;
    // The name is random per writer, so "x" failing means the folder cannot take the file.
    const std::filesystem::path temp = TemporaryName(target);
    if (!WriteNewFile(temp, bytes)) return false;

    std::error_code error;
    const auto oldStatus = std::filesystem::status(target, error);
    if (!error && std::filesystem::is_regular_file(oldStatus))
        std::filesystem::permissions(temp, oldStatus.permissions(), error);
    std::filesystem::rename(temp, target, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    NotifyWritten(target);
    return true;
}

}  // namespace kestrava
