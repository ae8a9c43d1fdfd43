// The stream and the run over many lines in-process, when threads or memory
// can't be had: fewer threads than asked give the same bytes, and what a
// worker throws comes back to the caller instead of ending the process.
#include "runs/many.h"
#include "runs/stream.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace foot;

std::string lines(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

// A worker whose rows show which lines each piece held; it throws at the
// piece that holds line throw_at (0: never).
Worker echo(long long throw_at = 0)
{
    return [throw_at](const Work& w) {
        const long long lines_in = static_cast<long long>(std::count(w.text.begin(), w.text.end(), '\n'));
        if (throw_at != 0 && w.first_line <= throw_at && throw_at < w.first_line + lines_in)
            throw std::bad_alloc();
        Done d;
        d.rows = std::to_string(w.first_line) + ":" + w.text;
        return d;
    };
}

// A starter of threads that gives out after the first `allowed`, as
// pthread_create does when the system has no more.
ThreadStart running_out(int allowed)
{
    return [allowed](std::function<void()> body) mutable {
        if (allowed-- <= 0)
            throw std::system_error(EAGAIN, std::generic_category(), "no thread");
        return std::thread(std::move(body));
    };
}

struct Streamed {
    Input got;
    std::string bytes;
    std::vector<int> told;  // each short_of_threads call
};

Streamed run_stream(const std::string& input, int jobs, const ThreadStart& start, const Worker& work)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    Streamed r{};
    StreamSizes sizes{7, 16, jobs};
    sizes.start_thread = start;
    sizes.short_of_threads = [&r](int started) { r.told.push_back(started); };
    Sink sink(out);
    int read_error = 0;
    r.got = stream(in, sizes, work, sink, "header\n", read_error, "footer\n");
    std::fflush(out);
    std::rewind(out);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;)
        r.bytes.append(block, n);
    std::fclose(in);
    std::fclose(out);
    return r;
}

// However many of the asked threads start, none included, the bytes are
// those of one thread, and the shortage is told once with the count.
TEST(Stream, FewerThreadsThanAskedGiveTheSameBytes)
{
    const std::string input = lines(200);
    const Streamed one = run_stream(input, 1, nullptr, echo());
    ASSERT_EQ(one.got, Input::read);
    ASSERT_NE(one.bytes.find("header\n1:line 1\n"), std::string::npos);
    ASSERT_EQ(one.bytes.substr(one.bytes.size() - 20), "200:line 200\nfooter\n");
    for (const int allowed : {0, 1, 3, 6}) {
        const Streamed r = run_stream(input, 6, running_out(allowed), echo());
        EXPECT_EQ(r.got, Input::read) << allowed;
        EXPECT_EQ(r.bytes, one.bytes) << allowed;
        EXPECT_EQ(r.told, allowed < 6 ? std::vector<int>{allowed} : std::vector<int>{}) << allowed;
    }
}

// Asked for every core or more, one worker fewer starts (the reading and
// the writing keep a core), and nothing is told short; fewer cores asked,
// every one starts. The bytes are those of one thread either way.
TEST(Stream, EveryCoreAskedLeavesOneWorkerForTheReadingAndTheWriting)
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (cores <= 2)
        GTEST_SKIP() << "on " << cores << " cores every worker asked starts";
    const std::string input = lines(200);
    const Streamed one = run_stream(input, 1, nullptr, echo());
    struct Case {
        int jobs, started;
    };
    for (const Case c : {Case{cores - 1, cores - 1}, Case{cores, cores - 1}, Case{cores + 3, cores + 2}}) {
        int started = 0;
        const ThreadStart counting = [&started](std::function<void()> body) {
            ++started;
            return std::thread(std::move(body));
        };
        const Streamed r = run_stream(input, c.jobs, counting, echo());
        EXPECT_EQ(r.bytes, one.bytes) << c.jobs;
        EXPECT_EQ(r.told, std::vector<int>{}) << c.jobs;
        EXPECT_EQ(started, c.started) << c.jobs;
    }
}

// A worker out of memory, early or late, on one thread or several: the
// caller gets the bad_alloc once every thread has been joined.
TEST(Stream, AWorkersBadAllocReachesTheCaller)
{
    const std::string input = lines(200);
    for (const int jobs : {1, 4}) {
        for (const long long at : {1, 150}) {
            for (const int allowed : {0, 4}) {
                EXPECT_THROW(run_stream(input, jobs, running_out(allowed), echo(at)), std::bad_alloc)
                    << jobs << ' ' << at << ' ' << allowed;
            }
        }
    }
}

// The run over many lines out of memory: one line, no temporary left, the
// old -o kept; 255 once the header went out, 1 before anything did.
TEST(Stream, OutOfMemoryRemovesTheTemporary)
{
    struct Case {
        std::string header;
        int status;
    };
    for (const Case& c : {Case{"header\n", 255}, Case{"", 1}}) {
        for (const int jobs : {1, 3}) {
            Scratch dir;
            dir.write("s.txt", lines(100));
            dir.write("out.csv", "old\n");
            const std::string subjects = (dir.path() / "s.txt").string();
            const std::string output = (dir.path() / "out.csv").string();
            ManyLines many;
            many.subjects = FileName{subjects.c_str()};
            many.output = FileName{output.c_str()};
            many.header = c.header;
            many.read_block = 16;
            many.chunk = 8;
            many.jobs = jobs;
            OutputTargets targets;
            ASSERT_EQ(find_outputs(many, stdin, targets), "");
            TempRegistry temps;
            std::FILE* err = std::tmpfile();
            const int status = run_many(many, targets, echo(1), nullptr, stdin, stdout, err, RunContext{nullptr, &temps});
            std::rewind(err);
            char text[256] = {};
            const std::size_t n = std::fread(text, 1, sizeof text - 1, err);
            std::fclose(err);
            EXPECT_EQ(status, c.status) << jobs;
            EXPECT_EQ(std::string(text, n), "clothoid-foot: out of memory\n") << jobs;
            EXPECT_EQ(dir.read("out.csv"), "old\n") << jobs;
            std::size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                files += entry.path().filename() != "s.txt" && entry.path().filename() != "out.csv";
            EXPECT_EQ(files, 0u) << jobs;
        }
    }
}

}  // namespace
