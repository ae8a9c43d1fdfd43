// The tool at the edge of its resources, end to end: a full disk, inputs
// past their bounds, memory and threads that can't be had. The real
// executable in a fresh directory; its files, standard error and status.
#include "tool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool under_a_runner() { return std::getenv("FOOT_RUNNER") != nullptr; }

// Lines enough that the rows outgrow any buffer of the standard library.
std::string many_subjects(int lines)
{
    std::string s;
    for (int i = 1; i <= lines; ++i)
        s.append("P").append(std::to_string(i)).append(" ").append(std::to_string(i * 7)).append(" ")
            .append(std::to_string(i * 30)).append("\n");
    return s;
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
// while the reader's memory stays near the limit (the run has 2 GiB).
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
        const Outcome o = run_tool(dir, c.args, {{RLIMIT_AS, rlim_t{2} << 30}});
        EXPECT_EQ(o.status, 1) << joined(c.args);
        EXPECT_EQ(o.err, "clothoid-foot: " + c.file + " is larger than 512 MiB (the limit of a LandXML file)\n")
            << joined(c.args);
        EXPECT_EQ(o.out, "") << joined(c.args);
    }
}

}  // namespace
