// Outputs refused before the run, end to end: a file the caller may not
// write, and a name that is empty. The real executable in a fresh directory
// per case, as root or dropped to an unprivileged user.
#include "tool.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string clothoid = "hp1 0 0\r\nhp2 0 1000\r\n";
const std::string subjects = "P1 5000 30000\n";
const std::string worked_file = "hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";
const std::string road = EXAMPLES "/road.xml";
const std::string old = "old\n";

// nobody: the user and group an unprivileged run is dropped to, with one
// more group of its own.
constexpr uid_t nobody = 65534;
constexpr gid_t nobody_group = 65534;
constexpr gid_t second_group = 65533;

bool under_a_runner() { return std::getenv("FOOT_RUNNER") != nullptr; }

// The names in dir, sorted.
std::vector<std::string> names(const Scratch& dir)
{
    std::vector<std::string> n;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        n.push_back(entry.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

struct Owned {
    uid_t uid;
    gid_t gid;
    unsigned mode;
};

Owned owned(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Owned{static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0};
    return Owned{st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
}

// run_tool as nobody: status 126 when the privileges can't be dropped there.
// What the run leaves of its own (standard input, output and error) is
// removed, so that the directory holds what the tool made.
Outcome run_as_nobody(const Scratch& dir, const std::vector<std::string>& args)
{
    const Outcome o = run_tool(dir, args, {}, [](const char* tool) {
        const gid_t groups[] = {second_group};
        return ::setgroups(1, groups) == 0 && ::setgid(nobody_group) == 0 && ::setuid(nobody) == 0
            && ::access(tool, X_OK) == 0;
    });
    for (const char* own : {"stdin.bin", "stdout.bin", "stderr.bin"})
        fs::remove(dir.path() / own);
    return o;
}

// A directory nobody may write in, with the inputs, root's out.csv (mode 644)
// and nobody's mine.csv (mode 444).
struct Shared {
    Scratch dir;
    Shared()
    {
        dir.write("c.txt", clothoid);
        dir.write("s.txt", subjects);
        dir.write("p.txt", worked_file);
        dir.write("road.xml", Scratch::read_file(road));
        dir.write("out.csv", old);
        dir.write("mine.csv", old);
        for (const char* name : {"c.txt", "s.txt", "p.txt", "road.xml", "out.csv"})
            ::chmod((dir.path() / name).c_str(), 0644);
        ::chmod(dir.path().c_str(), 0777);
        if (::chown((dir.path() / "mine.csv").c_str(), nobody, nobody_group) != 0
            || ::chmod((dir.path() / "mine.csv").c_str(), 0444) != 0)
            ADD_FAILURE() << "chown mine.csv: " << std::strerror(errno);
    }
};

struct DeniedCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const DeniedCase& c, std::ostream* os) { *os << c.name; }

class Denied : public testing::TestWithParam<DeniedCase> {};

// Refused before anything is read, as an open for writing would be: the
// file stays as it was, its owner and mode too, and nothing else is made.
TEST_P(Denied, AFileTheCallerMayNotWrite)
{
    if (under_a_runner() || ::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    const DeniedCase& c = GetParam();
    Shared s;
    const std::vector<std::string> before = names(s.dir);
    const Outcome o = run_as_nobody(s.dir, c.args);
    if (o.status == 126)
        GTEST_SKIP() << "cannot run the tool as uid " << nobody << " in " << s.dir.path();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(s.dir.read("out.csv"), old);
    EXPECT_EQ(s.dir.read("mine.csv"), old);
    const Owned root = owned(s.dir.path() / "out.csv"), mine = owned(s.dir.path() / "mine.csv");
    EXPECT_EQ(root.uid, 0u);
    EXPECT_EQ(root.mode, 0644u);
    EXPECT_EQ(mine.uid, nobody);
    EXPECT_EQ(mine.mode, 0444u);
    EXPECT_EQ(names(s.dir), before);
}

const std::string root_denied = "clothoid-foot: cannot create out.csv: Permission denied\n";
const std::string mine_denied = "clothoid-foot: cannot create mine.csv: Permission denied\n";

INSTANTIATE_TEST_SUITE_P(Outputs, Denied, testing::Values(
    DeniedCase{"stations_output", {"--stations", "-o", "out.csv", "c.txt", "60", "s.txt"}, root_denied},
    DeniedCase{"stations_output_read_only", {"--stations", "-o", "mine.csv", "c.txt", "60", "s.txt"}, mine_denied},
    DeniedCase{"stations_picture", {"--stations", "--svg", "out.csv", "c.txt", "60", "s.txt"}, root_denied},
    DeniedCase{"stations_picture_read_only", {"--stations", "-o", "new.csv", "--svg", "mine.csv", "c.txt", "60", "s.txt"},
               mine_denied},
    DeniedCase{"alignment_output", {"--stations", "-o", "out.csv", "--alignment", "road.xml", "s.txt"}, root_denied},
    DeniedCase{"alignment_picture", {"--stations", "--svg", "mine.csv", "--alignment", "road.xml", "s.txt"}, mine_denied},
    DeniedCase{"points_output", {"--points", "-o", "mine.csv", "c.txt", "60", "s.txt"}, mine_denied},
    DeniedCase{"every_picture", {"--points", "--svg", "out.csv", "--alignment", "road.xml", "--name", "Main road",
                                 "--every", "50"}, root_denied},
    DeniedCase{"elements_output", {"--elements", "-o", "out.csv", "road.xml"}, root_denied}),
    [](const testing::TestParamInfo<DeniedCase>& info) { return info.param.name; });

// The two-argument run's picture over a file the caller may not write is
// refused before the run, as every run refuses it: no temp.txt, status 1.
TEST(Outputs, TheTwoArgumentRunsPictureTheCallerMayNotWrite)
{
    if (under_a_runner() || ::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    Shared plain, drawn;
    const Outcome without = run_as_nobody(plain.dir, {"p.txt", "100"});
    if (without.status == 126)
        GTEST_SKIP() << "cannot run the tool as uid " << nobody << " in " << plain.dir.path();
    for (const char* svg : {"out.csv", "mine.csv"}) {
        const Outcome with = run_as_nobody(drawn.dir, {"--svg", svg, "p.txt", "100"});
        EXPECT_EQ(with.status, 1) << svg;
        EXPECT_EQ(with.out, "") << svg;
        EXPECT_FALSE(with.temp.has_value()) << svg;
        EXPECT_EQ(with.err, std::string("clothoid-foot: cannot create ") + svg + ": Permission denied\n");
        EXPECT_EQ(drawn.dir.read(svg), old) << svg;
    }
}

// What nobody may write it replaces, keeping the mode; a file it may write
// but doesn't own it replaces too, as its own, in the file's group when it
// belongs to it.
TEST(Outputs, TheCallerReplacesWhatItMayWrite)
{
    if (under_a_runner() || ::geteuid() != 0)
        GTEST_SKIP() << "dropping to another user needs root";
    Shared s;
    const Outcome plain = run_tool(s.dir, {"--stations", "c.txt", "60", "s.txt"});
    ASSERT_EQ(::chmod((s.dir.path() / "mine.csv").c_str(), 0640), 0);
    s.dir.write("open.svg", old);
    ASSERT_EQ(::chown((s.dir.path() / "open.svg").c_str(), 0, second_group), 0);
    ASSERT_EQ(::chmod((s.dir.path() / "open.svg").c_str(), 0666), 0);
    const Outcome o = run_as_nobody(s.dir, {"--stations", "-o", "mine.csv", "--svg", "open.svg", "c.txt", "60", "s.txt"});
    if (o.status == 126)
        GTEST_SKIP() << "cannot run the tool as uid " << nobody << " in " << s.dir.path();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(s.dir.read("mine.csv"), plain.out);
    const Owned mine = owned(s.dir.path() / "mine.csv"), open = owned(s.dir.path() / "open.svg");
    EXPECT_EQ(mine.uid, nobody);
    EXPECT_EQ(mine.gid, nobody_group);
    EXPECT_EQ(mine.mode, 0640u);
    EXPECT_EQ(s.dir.read("open.svg").rfind("<?xml", 0), 0u);
    EXPECT_EQ(open.uid, nobody);  // root's, but nobody may not give it back
    EXPECT_EQ(open.gid, second_group);
    EXPECT_EQ(open.mode, 0666u);
}

// Root replaces a file of another owner and group: the new file keeps them,
// and the mode, for the CSV and the picture alike.
TEST(Outputs, ReplacingKeepsTheOwnerAndGroup)
{
    if (under_a_runner() || ::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    Shared s;
    const Outcome plain = run_tool(s.dir, {"--stations", "c.txt", "60", "s.txt"});
    s.dir.write("out.svg", old);
    for (const char* name : {"out.csv", "out.svg"})
        ASSERT_EQ(::chown((s.dir.path() / name).c_str(), nobody, nobody_group), 0) << name;
    ASSERT_EQ(::chmod((s.dir.path() / "out.csv").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((s.dir.path() / "out.svg").c_str(), 0604), 0);
    const struct stat before = [&] {
        struct stat st {};
        ::stat((s.dir.path() / "out.csv").c_str(), &st);
        return st;
    }();
    const Outcome o = run_tool(s.dir, {"--stations", "-o", "out.csv", "--svg", "out.svg", "c.txt", "60", "s.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(s.dir.read("out.csv"), plain.out);
    struct stat after {};
    ASSERT_EQ(::stat((s.dir.path() / "out.csv").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
    const Owned csv = owned(s.dir.path() / "out.csv"), svg = owned(s.dir.path() / "out.svg");
    EXPECT_EQ(csv.uid, nobody);
    EXPECT_EQ(csv.gid, nobody_group);
    EXPECT_EQ(csv.mode, 0640u);
    EXPECT_EQ(svg.uid, nobody);
    EXPECT_EQ(svg.gid, nobody_group);
    EXPECT_EQ(svg.mode, 0604u);
}

// An empty output name is refused before the run, by the option that gives
// it: nothing is read, made or written, temp.txt included.
struct EmptyCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyName : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyName, IsRefusedBeforeTheRun)
{
    const EmptyCase& c = GetParam();
    Scratch dir;
    dir.write("c.txt", clothoid);
    dir.write("s.txt", subjects);
    dir.write("p.txt", worked_file);
    dir.write("road.xml", Scratch::read_file(road));
    dir.write("stdin.bin", subjects);
    const std::vector<std::string> before = names(dir);
    const Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    std::vector<std::string> after = names(dir);
    std::erase(after, "stdout.bin");
    std::erase(after, "stderr.bin");
    EXPECT_EQ(after, before);
}

const std::string empty_o = "clothoid-foot: -o needs a file name, not \"\"\n";
const std::string empty_svg = "clothoid-foot: --svg needs a file name, not \"\"\n";

INSTANTIATE_TEST_SUITE_P(Outputs, EmptyName, testing::Values(
    EmptyCase{"two_argument_picture", {"--svg", "", "p.txt", "100"}, empty_svg},
    EmptyCase{"two_argument_picture_after_equals", {"--svg=", "p.txt", "100"}, empty_svg},
    EmptyCase{"stations_output", {"--stations", "-o", "", "c.txt", "60", "s.txt"}, empty_o},
    EmptyCase{"stations_long_output", {"--stations", "--output", "", "c.txt", "60"},
              "clothoid-foot: --output needs a file name, not \"\"\n"},
    EmptyCase{"stations_output_after_equals", {"--stations", "--output=", "c.txt", "60"},
              "clothoid-foot: --output needs a file name, not \"\"\n"},
    EmptyCase{"stations_picture", {"--stations", "--svg", "", "c.txt", "60", "s.txt"}, empty_svg},
    EmptyCase{"alignment_picture", {"--stations", "--alignment", "road.xml", "s.txt", "--svg", ""}, empty_svg},
    EmptyCase{"points_output", {"--points", "-o", "", "c.txt", "60", "s.txt"}, empty_o},
    EmptyCase{"every_picture", {"--points", "--alignment", "road.xml", "--name", "Main road", "--every", "50",
                                "--svg", ""}, empty_svg},
    EmptyCase{"elements_output", {"--elements", "road.xml", "-o", ""}, empty_o}),
    [](const testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

}  // namespace
