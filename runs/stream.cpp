#include "runs/stream.h"

#include "files/marks.h"
#include "files/subjects.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace foot {

namespace {

constexpr char ctrl_z = 0x1A;

// Cuts the decoded input into Work: whole lines, at least chunk bytes of
// them where the input allows; a line past longest_line is skipped to its
// end and stands as its number alone.
class Cutter {
public:
    explicit Cutter(std::size_t chunk) : chunk_(chunk) {}

    // Adds bytes; appends finished work to ready.
    void add(std::string_view bytes, std::vector<Work>& ready)
    {
        if (skipping_) {
            const std::size_t lf = bytes.find('\n');
            if (lf == std::string_view::npos)
                return;
            skipping_ = false;
            bytes.remove_prefix(lf + 1);
        }
        const std::size_t lf = bytes.rfind('\n');
        if (lf != std::string_view::npos)
            whole_ = pending_.size() + lf + 1;
        pending_.append(bytes);
        cut(ready, false);
    }

    void finish(std::vector<Work>& ready) { cut(ready, true); }

private:
    void emit(std::vector<Work>& ready, std::string text, long long overlong)
    {
        Work w;
        w.seq = seq_++;
        w.first_line = next_line_;
        w.overlong_line = overlong;
        for (const char* p = text.data(), *end = p + text.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
             ++p)
            ++next_line_;
        if (!text.empty() && text.back() != '\n')
            ++next_line_;  // a last line without its line end
        if (overlong != 0)
            ++next_line_;
        // The first line that is neither blank nor a comment may be a header.
        if (searching_header_) {
            long long number = w.first_line;
            std::size_t pos = 0;
            while (pos < text.size()) {
                const std::size_t lf = text.find('\n', pos);
                const std::size_t end = lf == std::string::npos ? text.size() : lf;
                if (!is_skipped(std::string_view(text).substr(pos, end - pos))) {
                    w.header_line = number;
                    searching_header_ = false;
                    break;
                }
                ++number;
                pos = end + 1;
            }
            if (searching_header_ && overlong != 0)
                searching_header_ = false;
        }
        w.text = std::move(text);
        ready.push_back(std::move(w));
    }

    void cut(std::vector<Work>& ready, bool at_end)
    {
        const std::size_t whole = whole_;
        const std::size_t tail = pending_.size() - whole;
        // A tail past longest_line and a CR can't end within the limit.
        const bool overlong = tail > longest_line + 1;
        if (whole > 0 && (whole >= chunk_ || at_end || overlong)) {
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
    std::size_t whole_ = 0;  // pending_'s whole lines: up to its last LF
    long long next_line_ = 1;
    long long seq_ = 0;
    bool skipping_ = false;
    bool searching_header_ = true;
};

}  // namespace

// Reads, cuts, works and writes, the header once the first read has gone
// well. unreadable: the very first read failed (a directory, say), and
// nothing was written; failed: a later one.
Input stream(std::FILE* input, const StreamSizes& o, const Worker& work_rows, Sink& sink,
             const std::string& header)
{
    MarkDecoder marks;
    Cutter cutter(o.chunk == 0 ? 1 : o.chunk);
    std::string decoded;
    std::vector<char> block(o.read_block == 0 ? 1 : o.read_block);
    bool ended = false, read_failed = false, first = true, unreadable = false;
    std::vector<Work> ready;
    // Pulls the next pieces of work from the input into ready.
    const auto pull = [&]() {
        while (ready.empty() && !ended) {
            const std::size_t n = std::fread(block.data(), 1, block.size(), input);
            if (first) {
                first = false;
                if (n == 0 && std::ferror(input) != 0) {
                    read_failed = ended = unreadable = true;
                    return;
                }
                sink.put(header);
            }
            std::string_view bytes;
            if (n == 0) {
                read_failed = std::ferror(input) != 0;
                bytes = marks.finish(decoded);
                ended = true;
            } else {
                bytes = marks.decode(std::string_view(block.data(), n), decoded);
            }
            // The first Ctrl-Z ends the contents, as in the point file.
            const std::size_t z = bytes.find(ctrl_z);
            if (z != std::string_view::npos) {
                bytes = bytes.substr(0, z);
                ended = true;
            }
            cutter.add(bytes, ready);
            if (ended)
                cutter.finish(ready);
        }
    };

    if (o.jobs <= 1) {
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
        return !read_failed ? Input::read : unreadable ? Input::unreadable : Input::failed;
    }

    // Several threads: work goes out in order of seq, rows come back by seq.
    std::mutex mutex;
    std::condition_variable work_ready, rows_ready;
    std::deque<Work> queue;
    std::map<long long, Done> done;
    bool closing = false;
    std::vector<std::thread> pool;
    for (int t = 0; t < o.jobs; ++t)
        pool.emplace_back([&]() {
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
                Done rows = work_rows(w);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    done.emplace(w.seq, std::move(rows));
                }
                rows_ready.notify_all();
            }
        });

    // Bounded: at most this many chunks read and not yet written.
    const long long in_flight_limit = 2 * static_cast<long long>(o.jobs) + 2;
    long long sent = 0, written = 0;
    // Writes what is done in order; with wait, first waits for the next one.
    const auto write_done = [&](bool wait) {
        for (;;) {
            Done rows;
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (wait)
                    rows_ready.wait(lock, [&] { return done.count(written) != 0; });
                const auto it = done.find(written);
                if (it == done.end())
                    return;
                rows = std::move(it->second);
                done.erase(it);
            }
            sink.put(rows);
            ++written;
            wait = false;
        }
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
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
        queue.clear();
    }
    work_ready.notify_all();
    for (std::thread& t : pool)
        t.join();
    return !read_failed ? Input::read : unreadable ? Input::unreadable : Input::failed;
}

}  // namespace foot
