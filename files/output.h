// Output files that never destroy. A name that is a device or a FIFO is
// written in place; a regular file, or a name that doesn't exist yet, is
// written under a temporary name beside it and renamed over it once complete.
// A symbolic link stays a link: the file at the end of its chain is the one
// replaced. A replaced file keeps its permission bits, and its owner and group
// where the process may keep them; one the process may not write, as an open
// for writing would judge it, is not replaced at all.
//
// Temporary files are registered with a TempRegistry, so that a signal can
// remove them at once; a StopRequest asks a run to stop between steps. Both
// belong to whoever starts the run (main); in-process callers may pass none.
#pragma once

#include "files/open.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace foot {

// Set from a signal thread, read by the run between chunks.
class StopRequest {
public:
    void request() { flag_.store(true, std::memory_order_relaxed); }
    bool requested() const { return flag_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

// The name of a temporary file: narrow, and on Windows its UTF-16 form.
struct TempName {
    std::string narrow;
    std::wstring wide;
    FileName name() const { return FileName{narrow.c_str(), wide.empty() ? nullptr : wide.c_str()}; }
};

// The temporary files in existence. Creation, renaming and removal happen
// under one lock, so that remove_all leaves none behind; after it, every
// create and commit fails.
class TempRegistry {
public:
    // make creates the file and fills in name; it runs under the lock.
    bool create(TempName& name, const std::function<bool(TempName&)>& make);
    // rename moves the file to its final name; it runs under the lock.
    bool commit(const TempName& name, const std::function<bool()>& rename);
    // Removes the file, if remove_all hasn't already.
    void discard(const TempName& name);
    void remove_all();
    bool cleared() const;

private:
    mutable std::mutex mutex_;
    std::vector<TempName> names_;
    bool cleared_ = false;
};

// What a run is given by whoever started it; both may be null.
struct RunContext {
    StopRequest* stop = nullptr;
    TempRegistry* temps = nullptr;

    bool stopped() const { return stop != nullptr && stop->requested(); }
};

enum class Placing {
    replace,   // a regular file, or none yet: a temporary beside it, renamed
    in_place,  // a device, a FIFO: opened and written as it is
};

// Which file a name stands for: a device and inode where it exists, and a
// name with its directory and links resolved, so that two names of one
// file compare equal even before it exists.
struct FileIdentity {
    std::string key;  // empty when not known
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
};

// Where an output goes, found before anything is read.
struct OutputTarget {
    FileName name;    // as given, for messages
    Placing placing = Placing::replace;
    int error = 0;    // errno when it can't be an output (a directory, a loop, no leave to write)
    std::string path; // the file replaced or created: the end of the links
    std::wstring wide_path;  // Windows
    FileIdentity identity;
    bool regular = false;    // an existing regular file, whose mode is kept
    unsigned mode = 0;
    long long owner = -1, group = -1;
};

OutputTarget find_target(const FileName& name);
// The identity of an input by name, and of an open stream (standard input).
FileIdentity identify(const FileName& name);
FileIdentity identify(std::FILE* stream);
// The same file, by name or by device and inode.
bool same_file(const FileIdentity& a, const FileIdentity& b);

// "cannot create NAME: reason", "cannot write NAME: reason".
std::string cannot_create(const char* name, int error);
std::string cannot_write(const char* name, int error);
std::string cannot_open(const char* name, int error);
std::string cannot_read(const char* name, int error);

// One output being written. Unless committed, what it wrote goes away: its
// temporary file is removed and the target stays as it was.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    // Opens the target (in place, or a new temporary beside it); false with
    // error() set.
    bool open(const OutputTarget& target, TempRegistry* temps);
    std::FILE* file() const { return file_; }
    bool is_open() const { return file_ != nullptr; }
    bool put(std::string_view text);
    // A write made straight to file() failed with error: finish reports it.
    void failed_write(int error);
    // Flushes and closes; false with error() set when any write failed.
    bool finish();
    // Renames a finished temporary over the target.
    bool commit();
    void discard();
    const std::string& error() const { return error_; }

private:
    void fail(int error, std::string (*line)(const char*, int));

    OutputTarget target_;
    TempRegistry* temps_ = nullptr;
    std::FILE* file_ = nullptr;
    TempName temp_;
    bool has_temp_ = false;
    bool finished_ = false;
    int write_error_ = 0;
    std::string error_;
};

// Finishes every open output and, when all are complete, commits them all;
// otherwise discards them all. False with why set to the first failure.
bool commit_together(const std::vector<Output*>& outputs, std::string& why);

}  // namespace foot
