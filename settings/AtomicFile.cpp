#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/DebugOut.h"
#include "platform/base/StagedFile.h"
#include "settings/IniFile.h"

namespace kestrava {

namespace {

std::mutex observerMutex;
FileWriteObserver observer;

void NotifyWritten(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer) observer(path);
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

}  // namespace

void SetFileWriteObserver(FileWriteObserver newObserver) {
    std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(newObserver);
}

AtomicFileSet::AtomicFileSet() = default;
AtomicFileSet::~AtomicFileSet() = default;

bool AtomicFileSet::Add(const std::filesystem::path& path, std::string_view bytes) {
    // A symbolic link is replaced itself: its target may be anything, anywhere.
    if (RefusesReplacement(path)) return false;
    auto staged = StagedFile::Stage(path, bytes);
    if (!staged) return false;
    staged_.push_back(std::move(staged));
    record_ += SaveRecordEntry(path, bytes);
    return true;
}

namespace {

// FNV-1a: not against an attacker (the folder is the user's own), only to tell one writer's
// bytes from another's.
uint64_t Fingerprint(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

struct RecordedFile {
    std::size_t size = 0;
    uint64_t fingerprint = 0;
};

// "SIZE FINGERPRINT PATH" lines; anything else (a record of an older version, a damaged line)
// finishes nothing.
std::map<std::filesystem::path, RecordedFile> ParseRecord(std::istream& in) {
    std::map<std::filesystem::path, RecordedFile> files;
    for (std::string line; std::getline(in, line);) {
        unsigned long long size = 0;
        uint64_t fingerprint = 0;
        int pathStart = 0;
        if (std::sscanf(line.c_str(), "%llu %" SCNx64 " %n", &size, &fingerprint, &pathStart) != 2 ||
            pathStart <= 0 || size > kMaxIniFileBytes)
            continue;
        files[line.substr(static_cast<std::size_t>(pathStart))] = {static_cast<std::size_t>(size),
                                                                   fingerprint};
    }
    return files;
}

}  // namespace

std::string SaveRecordEntry(const std::filesystem::path& target, std::string_view bytes) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%zu %016" PRIx64 " ", bytes.size(), Fingerprint(bytes));
    return numbers + target.string() + "\n";
}

// Once the record is on disk the set is complete in its temporary files, and a crash part-way
// through the renames is finished at the next load or save.
bool AtomicFileSet::Commit(const std::filesystem::path& record) {
    std::unique_ptr<StagedFile> recorded;
    if (!record.empty() && staged_.size() > 1) {
        recorded = StagedFile::Stage(record, record_);
        if (recorded && recorded->ReplaceTarget()) SyncFolder(record.parent_path());
    }
    std::vector<std::filesystem::path> replaced;
    std::set<std::filesystem::path> folders;
    for (const auto& staged : staged_) {
        if (!staged->ReplaceTarget()) {
            DebugOut("cannot replace " + staged->Target().string() + "\n");
            continue;
        }
        replaced.push_back(staged->Target());
        folders.insert(staged->Target().parent_path());
    }
    for (const auto& folder : folders) SyncFolder(folder);
    for (const auto& target : replaced) NotifyWritten(target);
    const bool all = replaced.size() == staged_.size();
    staged_.clear();
    record_.clear();
    if (recorded) {
        std::error_code ignored;
        std::filesystem::remove(record, ignored);
    }
    return all;
}

void FinishInterruptedSet(const std::filesystem::path& record,
                          const std::vector<std::filesystem::path>& targets) {
    std::ifstream in(record);
    if (!in) return;
    const auto listed = ParseRecord(in);
    std::set<std::filesystem::path> folders;
    // Only the caller's own files: the record names paths, and it is only a file.
    for (const auto& target : targets) {
        const auto file = listed.find(target);
        if (file == listed.end()) continue;
        const RecordedFile expected = file->second;
        const auto isExpected = [&](std::string_view bytes) {
            return Fingerprint(bytes) == expected.fingerprint;
        };
        if (FinishUnusedTemporaryFile(target, expected.size, isExpected)) {
            DebugOut("finished the interrupted save of " + target.string() + "\n");
            folders.insert(target.parent_path());
        }
    }
    for (const auto& folder : folders) SyncFolder(folder);
    std::error_code ignored;
    std::filesystem::remove(record, ignored);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFileSet set;
    return set.Add(path, bytes) && set.Commit();
}

void RemoveStaleTemporaryFile(const std::filesystem::path& target) {
    RemoveUnusedTemporaryFile(TemporaryPathFor(target));
}

}  // namespace kestrava
