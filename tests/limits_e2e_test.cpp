// The tool at the edge of its resources, end to end: a full disk, inputs
// past their bounds, memory and threads that can't be had. The real
// executable in a fresh directory; its files, standard error and status.
#include "tool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool under_a_runner() { return std::getenv("FOOT_RUNNER") != nullptr; }

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FOOT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FOOT_SANITIZED 1
#endif

// A sanitized build (this one and the tool beside it) reserves its shadow
// memory at start: no limit on the address space lets it start.
#ifdef FOOT_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Lines enough that the rows outgrow any buffer of the standard library.
std::string many_subjects(int lines)
{
    std::string s;
    for (int i = 1; i <= lines; ++i)
        s.append("P").append(std::to_string(i)).append(" ").append(std::to_string(i * 7)).append(" ")
            .append(std::to_string(i * 30)).append("\n");
    return s;
}

std::size_t temporaries(const Scratch& dir)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

// A full device takes the rows as they stream: the reason is the failed
// write's, in every run over many lines.
TEST(Limits, AFullDiskGivesItsReason)
{
    if (under_a_runner() || !fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const std::vector<std::vector<std::string>> runs = {
        {"--stations", "-o", "/dev/full", "c.txt", "60", "s.txt"},
        {"--stations", "-o", "/dev/full", "--jobs", "3", "c.txt", "60", "s.txt"},
        {"--points", "-o", "/dev/full", "c.txt", "60", "s.txt"},
    };
    for (const std::vector<std::string>& args : runs) {
        Scratch dir;
        dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
        dir.write("s.txt", many_subjects(5000));
        const Outcome o = run_tool(dir, args);
        EXPECT_EQ(o.status, 255) << joined(args);
        EXPECT_EQ(o.err, "clothoid-foot: cannot write /dev/full: No space left on device\n") << joined(args);
    }
}

// A LandXML file past 512 MiB, or an endless one, is refused in one line
// while the reader's memory stays near the limit (the run has 2 GiB, where
// the build allows a limit).
TEST(Limits, ALandXmlFileHasItsLimit)
{
    if (under_a_runner())
        GTEST_SKIP() << "Unix devices and limits";
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {{"--elements", "/dev/zero"}, "/dev/zero"},
        {{"--stations", "--alignment", "/dev/zero", "s.txt"}, "/dev/zero"},
        {{"--elements", "big.xml"}, "big.xml"},
    };
    for (const Case& c : cases) {
        Scratch dir;
        dir.write("s.txt", many_subjects(3));
        // Sparse: no disk is spent on it.
        dir.write("big.xml", "");
        fs::resize_file(dir.path() / "big.xml", (std::uintmax_t{512} << 20) + 1);
        const std::vector<Limit> guard = {{RLIMIT_AS, rlim_t{2} << 30}};
        const Outcome o = run_tool(dir, c.args, sanitized ? std::vector<Limit>{} : guard);
        EXPECT_EQ(o.status, 1) << joined(c.args);
        EXPECT_EQ(o.err, "clothoid-foot: " + c.file + " is larger than 512 MiB (the limit of a LandXML file)\n")
            << joined(c.args);
        EXPECT_EQ(o.out, "") << joined(c.args);
    }
}

const std::string road_xml =
    "<LandXML><Alignments><Alignment name=\"A\"><CoordGeom>"
    "<Line><Start>0 0</Start><End>0 100</End></Line></CoordGeom></Alignment></Alignments></LandXML>\n";

// With 64 MiB of memory a small file is read and one of 100 MiB (sparse: the
// reader holds its bytes) is not: one line, status 1, the old -o kept and
// no temporary left.
TEST(Limits, OutOfMemoryIsALine)
{
    if (under_a_runner() || sanitized)
        GTEST_SKIP() << "Unix limits, unsanitized";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string oom = "clothoid-foot: out of memory\n";
    const std::vector<Case> cases = {
        {{"--elements", "road.xml"}, 0, ""},
        {{"--elements", "big.xml"}, 1, oom},
        {{"--stations", "--jobs", "1", "--alignment", "road.xml", "-o", "out.csv", "s.txt"}, 0, ""},
        {{"--stations", "--jobs", "1", "--alignment", "big.xml", "-o", "out.csv", "s.txt"}, 1, oom},
    };
    for (const Case& c : cases) {
        Scratch dir;
        dir.write("road.xml", road_xml);
        dir.write("s.txt", "P 1 50\n");
        dir.write("out.csv", "old\n");
        dir.write("big.xml", "");
        fs::resize_file(dir.path() / "big.xml", std::uintmax_t{100} << 20);
        const Outcome o = run_tool(dir, c.args, {{RLIMIT_AS, rlim_t{64} << 20}});
        EXPECT_EQ(o.status, c.status) << joined(c.args);
        EXPECT_EQ(o.err, c.err) << joined(c.args);
        if (c.status != 0) {
            EXPECT_EQ(dir.read("out.csv"), "old\n") << joined(c.args);
        }
        EXPECT_EQ(temporaries(dir), 0u) << joined(c.args);
    }
}

// Threads the system won't give: the run goes on with those that started,
// says so in one line, and writes the bytes of one thread. A stack larger
// than the address space lets none start; a small address space a few.
TEST(Limits, FewerThreadsThanAsked)
{
    if (under_a_runner() || sanitized)
        GTEST_SKIP() << "Unix limits, unsanitized";
    struct Case {
        std::string jobs;
        std::vector<Limit> limits;
        std::regex err;
    };
    const std::vector<Case> cases = {
        {"8", {{RLIMIT_STACK, rlim_t{4} << 30}, {RLIMIT_AS, rlim_t{3} << 30}},
         std::regex("clothoid-foot: 8 threads asked, none could be started; the run goes on with 1\n")},
        {"4096", {{RLIMIT_AS, rlim_t{200} << 20}},
         std::regex("clothoid-foot: 4096 threads asked, only ([1-9][0-9]*) could be started; "
                    "the run goes on with \\1\n")},
    };
    for (const Case& c : cases) {
        Scratch dir;
        dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n");
        dir.write("s.txt", many_subjects(20000));
        const Outcome one = run_tool(dir, {"--stations", "--jobs", "1", "-o", "one.csv", "c.txt", "60", "s.txt"});
        ASSERT_EQ(one.status, 0) << one.err;
        const Outcome o = run_tool(dir, {"--stations", "--jobs", c.jobs, "-o", "out.csv", "c.txt", "60", "s.txt"},
                                   c.limits);
        if (o.status == 126)
            GTEST_SKIP() << "the limits can't be set here";
        EXPECT_EQ(o.status, 0) << c.jobs;
        EXPECT_TRUE(std::regex_match(o.err, c.err)) << o.err;
        EXPECT_TRUE(dir.read("out.csv") == dir.read("one.csv")) << c.jobs;
        EXPECT_EQ(temporaries(dir), 0u) << c.jobs;
    }
}

}  // namespace
