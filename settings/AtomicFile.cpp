#include <fstream>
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
    return true;
}

namespace {

// The targets of a set, one a line: once this record is on disk the set is complete in its
// temporary files, and a crash part-way through the renames is finished at the next load.
std::string RecordOf(const std::vector<std::unique_ptr<StagedFile>>& staged) {
    std::string record;
    for (const auto& file : staged) record += file->Target().string() + "\n";
    return record;
}

}  // namespace

bool AtomicFileSet::Commit(const std::filesystem::path& record) {
    std::unique_ptr<StagedFile> recorded;
    if (!record.empty() && staged_.size() > 1) {
        recorded = StagedFile::Stage(record, RecordOf(staged_));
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
    std::set<std::filesystem::path> listed;
    for (std::string line; std::getline(in, line);) listed.insert(line);
    std::set<std::filesystem::path> folders;
    // Only the caller's own files: the record names paths, and it is only a file.
    for (const auto& target : targets)
        if (listed.count(target) && FinishUnusedTemporaryFile(target)) {
            DebugOut("finished the interrupted save of " + target.string() + "\n");
            folders.insert(target.parent_path());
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
