#include "runs/stream.h"

#include "files/marks.h"
#include "files/subjects.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace foot {

namespace {

// Cuts the decoded input into Work: whole lines, at least chunk bytes of
// them where the input allows; a line past longest_line is skipped to its
// end and stands as its number alone. Work waits until the file's reading is
// decided, and then goes out with it.
class Cutter {
public:
    Cutter(std::size_t chunk, const StreamSizes& o) : chunk_(chunk), file_(o.reading, o.words), told_(o.file_read) {}

    // Adds bytes; appends finished work to ready.
    void add(std::string_view bytes, std::vector<Work>& ready)
    {
        if (drop_lf_) {
            // The CR that ended a skipped line may have had its LF here.
            drop_lf_ = false;
            if (!bytes.empty() && bytes.front() == '\n')
                bytes.remove_prefix(1);
        }
        if (skipping_) {
            const std::size_t end = bytes.find_first_of("\r\n");
            if (end == std::string_view::npos)
                return;
            skipping_ = false;
            std::size_t past = end + 1;
            if (bytes[end] == '\r') {
                if (past < bytes.size() && bytes[past] == '\n')
                    ++past;
                else if (past == bytes.size())
                    drop_lf_ = true;
            }
            bytes.remove_prefix(past);
        }
        // Whole lines end at the last line end; a CR at the very end may
        // still be followed by its LF, so its line waits.
        std::size_t end = bytes.find_last_of("\r\n");
        if (end != std::string_view::npos && bytes[end] == '\r' && end + 1 == bytes.size())
            end = end == 0 ? std::string_view::npos : bytes.find_last_of("\r\n", end - 1);
        if (end != std::string_view::npos)
            whole_ = pending_.size() + end + 1;
        pending_.append(bytes);
        cut(ready, Cut::by_size);
    }

    void finish(std::vector<Work>& ready)
    {
        cut(ready, Cut::at_end);
        file_.finish();
        release(ready);
    }
    // The whole lines held so far, however few: the input is about to wait.
    // A CR at the very end ends its line now; an LF that may follow it is
    // then the same line end, dropped.
    void cut_whole(std::vector<Work>& ready)
    {
        if (!skipping_ && !pending_.empty() && pending_.back() == '\r') {
            whole_ = pending_.size();
            drop_lf_ = true;
        }
        cut(ready, Cut::whole_now);
    }

private:
    void emit(std::vector<Work>& ready, std::string text, long long overlong)
    {
        Work w;
        w.seq = seq_++;
        w.first_line = next_line_;
        w.overlong_line = overlong;
        next_line_ += count_line_ends(text);
        if (!text.empty() && text.back() != '\n' && text.back() != '\r')
            ++next_line_;  // a last line without its line end
        if (overlong != 0)
            ++next_line_;
        // The file's first lines decide how it is read.
        long long number = w.first_line;
        for (std::size_t pos = 0; pos < text.size() && !file_.complete();) {
            const NextLine line = next_line(text, pos);
            file_.add(number++, line.line);
            pos = line.next;
        }
        if (overlong != 0)
            file_.overlong();
        w.text = std::move(text);
        held_.push_back(std::move(w));
        release(ready);
    }

    // The work held, once the reading is decided; the reading told once complete.
    void release(std::vector<Work>& ready)
    {
        if (!file_.decided())
            return;
        for (Work& w : held_) {
            w.reading = file_.reading();
            w.header_line = file_.header_line();
            ready.push_back(std::move(w));
        }
        held_.clear();
        if (file_.complete() && told_) {
            told_(file_);
            told_ = nullptr;
        }
    }

    enum class Cut { by_size, whole_now, at_end };

    void cut(std::vector<Work>& ready, Cut how)
    {
        const bool at_end = how == Cut::at_end;
        const std::size_t whole = whole_;
        const std::size_t tail = pending_.size() - whole;
        // A tail past longest_line and a CR can't end within the limit.
        const bool overlong = tail > longest_line + 1;
        if (whole > 0 && (whole >= chunk_ || how != Cut::by_size || overlong)) {
            // The whole lines leave as they are; only the tail is copied.
            std::string text = std::move(pending_);
            pending_.assign(text, whole, std::string::npos);
            text.resize(whole);
            whole_ = 0;
            if (overlong || !(at_end && !pending_.empty())) {
                emit(ready, std::move(text), 0);
            } else {
                text += pending_;  // the last line, without its line end
                pending_.clear();
                emit(ready, std::move(text), 0);
            }
        }
        if (overlong) {
            pending_.clear();
            whole_ = 0;
            skipping_ = true;
            emit(ready, std::string(), next_line_);
        } else if (at_end && !pending_.empty()) {
            std::string text;
            text.swap(pending_);
            whole_ = 0;
            emit(ready, std::move(text), 0);
        }
    }

    std::size_t chunk_;
    std::string pending_;
    std::size_t whole_ = 0;  // pending_'s whole lines: up to its last line end
    bool drop_lf_ = false;   // a skipped line ended in a CR at the end of a block
    long long next_line_ = 1;
    long long seq_ = 0;
    bool skipping_ = false;
    FileReading file_;
    std::vector<Work> held_;  // until the reading is decided
    std::function<void(const FileReading&)> told_;
};

// The input, read so that a pipe or a terminal hands over what it has at
// once: a pause upstream must not hold back the rows of lines already read.
class Source {
public:
    explicit Source(std::FILE* f) : f_(f)
    {
#ifdef _WIN32
        const int fd = _fileno(f);
        const HANDLE h = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
        const DWORD type = h != INVALID_HANDLE_VALUE ? GetFileType(h) : FILE_TYPE_UNKNOWN;
        fd_ = type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR ? fd : -1;
        pipe_ = type == FILE_TYPE_PIPE ? h : nullptr;
#else
        const int fd = fileno(f);
        struct stat st;
        fd_ = fd >= 0 && fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))
                  ? fd
                  : -1;
#endif
    }

    bool interactive() const { return fd_ >= 0; }

    // Whether a read now would wait for more input.
    bool would_wait() const
    {
        if (fd_ < 0)
            return false;
#ifdef _WIN32
        DWORD available = 0;
        if (pipe_ != nullptr && PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) != 0)
            return available == 0;
        return true;  // a console: a read waits for a line
#else
        struct pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) == 0;
#endif
    }

    // Bytes read into buffer, 0 at the end; failed on a read error.
    std::size_t read(char* buffer, std::size_t size, bool& failed)
    {
        if (fd_ < 0) {
            const std::size_t n = std::fread(buffer, 1, size, f_);
            failed = n == 0 && std::ferror(f_) != 0;
            return n;
        }
        for (;;) {
#ifdef _WIN32
            const int n = _read(fd_, buffer, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
            const ssize_t n = ::read(fd_, buffer, size);
#endif
            if (n >= 0) {
                failed = false;
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                failed = true;
                return 0;
            }
        }
    }

private:
    std::FILE* f_;
    int fd_ = -1;
#ifdef _WIN32
    HANDLE pipe_ = nullptr;
#endif
};

}  // namespace

// Reads, cuts, works and writes, the header once the first read has gone
// well. unreadable: the very first read failed (a directory, say), and
// nothing was written; failed: a later one.
Input stream(std::FILE* input, const StreamSizes& o, const Worker& work_rows, Sink& sink,
             const std::string& header, int& read_error, const std::string& footer)
{
    read_error = 0;
    const auto stopped = [&o]() { return o.stop != nullptr && o.stop->requested(); };
    MarkDecoder marks(Wide::utf8);
    Cutter cutter(o.chunk == 0 ? 1 : o.chunk, o);
    std::string decoded;
    std::vector<char> block(o.read_block == 0 ? 1 : o.read_block);
    bool ended = false, read_failed = false, first = true, unreadable = false;
    std::vector<Work> ready;
    Source source(input);
    // What is read and not yet written goes out before the input waits.
    std::function<void()> drain = [&]() { sink.flush(); };
    // Pulls the next pieces of work from the input into ready.
    const auto pull = [&]() {
        while (ready.empty() && !ended) {
            if (stopped()) {
                ended = true;
                return;
            }
            if (!first && source.would_wait()) {
                cutter.cut_whole(ready);
                if (!ready.empty())
                    return;
                drain();
            }
            bool failed = false;
            errno = 0;
            const std::size_t n = source.read(block.data(), block.size(), failed);
            if (failed)
                read_error = errno;
            if (first) {
                first = false;
                if (failed) {
                    read_failed = ended = unreadable = true;
                    return;
                }
                sink.put(header);
            }
            std::string_view bytes;
            if (n == 0) {
                read_failed = failed;
                bytes = marks.finish(decoded);
                ended = true;
            } else {
                bytes = marks.decode(std::string_view(block.data(), n), decoded);
            }
            cutter.add(bytes, ready);
            if (ended)
                cutter.finish(ready);
        }
    };

    // How the stream ended; the footer after the last row of a whole input.
    const auto ending = [&]() {
        if (!read_failed && !sink.failed)
            sink.put(footer);
        return !read_failed ? Input::read : unreadable ? Input::unreadable : Input::failed;
    };

    // The calling thread alone: read, work, write.
    const auto alone = [&]() {
        for (;;) {
            pull();
            if (ready.empty())
                break;
            for (const Work& w : ready) {
                Done done = work_rows(w);
                sink.put(done);
            }
            ready.clear();
            if (sink.failed)
                break;
        }
        return ending();
    };
    if (o.jobs <= 1)
        return alone();

    // Several threads: work goes out in order of seq, rows come back by seq.
    std::mutex mutex;
    std::condition_variable work_ready, rows_ready;
    std::deque<Work> queue;
    std::map<long long, Done> done;
    long long written = 0;  // chunks written; the workers read it under mutex
    bool closing = false;
    std::exception_ptr thrown;  // the first a worker threw; under mutex
    const std::function<void()> worker = [&]() {
        for (;;) {
            Work w;
            {
                std::unique_lock<std::mutex> lock(mutex);
                work_ready.wait(lock, [&] { return closing || !queue.empty(); });
                if (queue.empty())
                    return;
                w = std::move(queue.front());
                queue.pop_front();
            }
            bool awaited = false;
            try {
                Done rows = work_rows(w);
                std::lock_guard<std::mutex> lock(mutex);
                done.emplace(w.seq, std::move(rows));
                awaited = w.seq == written;
            } catch (...) {
                // Nothing leaves a thread: the writer throws it instead.
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!thrown)
                        thrown = std::current_exception();
                }
                rows_ready.notify_all();
                continue;
            }
            // Only the rows the writer waits for wake it: it looks for
            // the others itself before it waits again.
            if (awaited)
                rows_ready.notify_one();
        }
    };
    std::vector<std::thread> pool;
    // A thread of its own writes what is done, in order, while this one
    // reads: the reading and the writing, each a pass over every byte,
    // overlap. Where it can't be started, this thread writes between reads.
    std::thread writer;
    bool writer_stop = false, writer_gone = false, write_failed = false;  // under mutex
    std::condition_variable room;  // a chunk written, or the writer gone
    const auto write_in_order = [&]() {
        for (;;) {
            Done rows;
            {
                std::unique_lock<std::mutex> lock(mutex);
                rows_ready.wait(lock, [&] { return writer_stop || thrown || done.count(written) != 0; });
                const auto it = done.find(written);
                if (thrown || it == done.end())
                    break;
                rows = std::move(it->second);
                done.erase(it);
            }
            bool failed = false;
            try {
                sink.put(rows);
                failed = sink.failed;
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!thrown)
                    thrown = std::current_exception();
                break;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++written;
                write_failed = failed;
            }
            room.notify_all();
            if (failed)
                break;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            writer_gone = true;
        }
        room.notify_all();
    };
    // However this thread leaves, a throw included, the workers and the
    // writer are told to stop and joined before what they share goes.
    struct Joined {
        std::function<void()> close;
        ~Joined() { close(); }
    } joined{[&]() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
            queue.clear();
        }
        work_ready.notify_all();
        for (std::thread& t : pool)
            t.join();
        {
            std::lock_guard<std::mutex> lock(mutex);
            writer_stop = true;
        }
        rows_ready.notify_all();
        if (writer.joinable())
            writer.join();
    }};
    // Asked for every core or more, one worker fewer: this thread's reading
    // and the writer's share a core, where a worker more would take turns
    // with them (measured on 15 cores, 4 million points near the clothoid:
    // 7 % faster with 14 workers than with 15, 13 no better).
    const unsigned cores = std::thread::hardware_concurrency();
    const int workers = cores > 2 && o.jobs >= static_cast<int>(cores) ? o.jobs - 1 : o.jobs;
    pool.reserve(static_cast<std::size_t>(workers));
    for (int t = 0; t < workers; ++t) {
        try {
            pool.push_back(o.start_thread ? o.start_thread(worker) : std::thread(worker));
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    if (static_cast<int>(pool.size()) < workers && o.short_of_threads)
        o.short_of_threads(static_cast<int>(pool.size()));
    if (pool.empty())
        return alone();

    // Bounded: at most this many chunks read and not yet written. A chunk
    // and a half a worker keeps every worker busy where the workers outrun
    // the writer (as fast as two a worker, measured on 15 cores), with a
    // quarter less held.
    const long long in_flight_limit = static_cast<long long>(pool.size() + pool.size() / 2) + 2;
    long long sent = 0;
    try {
        writer = std::thread(write_in_order);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    if (writer.joinable()) {
        // Until fewer than limit chunks are sent and not written; false once
        // a write has failed. A worker's throw comes out here.
        const auto wait_room = [&](long long limit) {
            std::unique_lock<std::mutex> lock(mutex);
            room.wait(lock, [&] { return thrown || writer_gone || sent - written < limit; });
            if (thrown)
                std::rethrow_exception(thrown);
            return !write_failed && !writer_gone;
        };
        drain = [&]() {
            if (wait_room(1))
                sink.flush();  // the writer waits: nothing is left to write
        };
        for (bool going = true; going;) {
            pull();
            if (ready.empty() || !wait_room(in_flight_limit))
                break;
            for (Work& w : ready) {
                if (!wait_room(in_flight_limit)) {
                    going = false;
                    break;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(std::move(w));
                }
                ++sent;
                work_ready.notify_one();
            }
            ready.clear();
        }
        wait_room(1);
        joined.close();
        joined.close = [] {};
        return ending();
    }
    // Writes what is done in order; with wait, first waits for the next one.
    const auto write_done = [&](bool wait) {
        for (;;) {
            Done rows;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (wait)
                    rows_ready.wait(lock, [&] { return thrown || done.count(written) != 0; });
                if (thrown)
                    std::rethrow_exception(thrown);
                const auto it = done.find(written);
                if (it == done.end())
                    return;
                rows = std::move(it->second);
                done.erase(it);
            }
            sink.put(rows);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++written;
            }
            wait = false;
        }
    };
    drain = [&]() {
        while (written < sent && !sink.failed)
            write_done(true);
        sink.flush();
    };
    for (;;) {
        pull();
        if (ready.empty() || sink.failed)
            break;
        for (Work& w : ready) {
            while (sent - written >= in_flight_limit)
                write_done(true);
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(std::move(w));
            }
            ++sent;
            work_ready.notify_one();
            write_done(false);
        }
        ready.clear();
    }
    while (written < sent && !sink.failed)
        write_done(true);
    return ending();
}

}  // namespace foot
