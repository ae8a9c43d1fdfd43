// Outputs end to end: -o and --svg never destroy. The real executable in a
// fresh directory per case; its files, standard output, standard error and
// status byte for byte.
#include "tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string clothoid = "hp1 0 0\r\nhp2 0 1000\r\n";
const std::string subjects = "P1 5000 30000\n";
const std::string worked_file = "hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";

bool under_a_runner() { return std::getenv("FOOT_RUNNER") != nullptr; }

std::size_t temporaries(const Scratch& dir)
{
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
}

// A scratch directory with the clothoid c.txt and the subjects s.txt.
struct Stations {
    Scratch dir;
    Stations()
    {
        dir.write("c.txt", clothoid);
        dir.write("s.txt", subjects);
    }
    // The rows of a plain run, on standard output.
    std::string rows() { return run_tool(dir, {"--stations", "c.txt", "60", "s.txt"}).out; }
};

bool is_kind(const fs::path& path, mode_t kind)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// A device node of our own: the null device, made where the test may.
TEST(Outputs, ADeviceNodeIsWrittenInPlace)
{
    if (under_a_runner() || ::geteuid() != 0)
        GTEST_SKIP() << "mknod needs root";
    Stations s;
    const fs::path node = s.dir.path() / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--stations", "-o", "null", "c.txt", "60", "s.txt"},
          std::vector<std::string>{"--stations", "--svg", "null", "-o", "null", "c.txt", "60", "s.txt"},
          std::vector<std::string>{"--svg", "null", "c.txt", "60"}}) {
        const Outcome o = run_tool(s.dir, args);
        EXPECT_EQ(o.err, "") << args[1];
        EXPECT_TRUE(is_kind(node, S_IFCHR)) << args[1];
    }
    EXPECT_EQ(temporaries(s.dir), 0u);
}

TEST(Outputs, AFifoIsWrittenInPlace)
{
    if (under_a_runner())
        GTEST_SKIP() << "a Unix FIFO";
    Stations s;
    const std::string expected = s.rows();
    const fs::path fifo = s.dir.path() / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = Scratch::read_file(fifo); });
    const Outcome o = run_tool(s.dir, {"--stations", "-o", "out.fifo", "c.txt", "60", "s.txt"});
    reader.join();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(is_kind(fifo, S_IFIFO));
    EXPECT_EQ(temporaries(s.dir), 0u);
}

// -o through a link: the link stays, the file it names gets the rows; the
// same for a picture.
TEST(Outputs, ASymbolicLinkStaysALink)
{
    if (under_a_runner())
        GTEST_SKIP() << "Unix links";
    Stations s;
    const std::string expected = s.rows();
    fs::create_directory(s.dir.path() / "keep");
    s.dir.write("keep/real.csv", "old\n");
    fs::create_symlink("keep/real.csv", s.dir.path() / "link.csv");
    fs::create_symlink("keep/new.svg", s.dir.path() / "link.svg");  // dangling
    const Outcome o = run_tool(s.dir, {"--stations", "-o", "link.csv", "--svg", "link.svg", "c.txt", "60", "s.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(fs::is_symlink(s.dir.path() / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(s.dir.path() / "link.svg"));
    EXPECT_EQ(s.dir.read("keep/real.csv"), expected);
    EXPECT_EQ(s.dir.read("keep/new.svg").rfind("<?xml", 0), 0u);
    EXPECT_EQ(temporaries(s.dir), 0u);
}

TEST(Outputs, AFileKeepsItsMode)
{
    if (under_a_runner())
        GTEST_SKIP() << "Unix modes";
    Stations s;
    const std::string expected = s.rows();
    s.dir.write("out.csv", "old\n");
    s.dir.write("out.svg", "old\n");
    ASSERT_EQ(::chmod((s.dir.path() / "out.csv").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((s.dir.path() / "out.svg").c_str(), 0604), 0);
    const Outcome o = run_tool(s.dir, {"--stations", "-o", "out.csv", "--svg", "out.svg", "c.txt", "60", "s.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(s.dir.read("out.csv"), expected);
    struct stat st;
    ASSERT_EQ(::stat((s.dir.path() / "out.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((s.dir.path() / "out.svg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// An output that is an input or the other output is refused before anything
// is read: every file stays as it was.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    bool posix_only = false;  // links; standard input's file index, which Wine doesn't give
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, BeforeAnythingIsRead)
{
    const RefusedCase& c = GetParam();
    if (c.posix_only && under_a_runner())
        GTEST_SKIP() << "a Unix case";
    Stations s;
    s.dir.write("stdin.bin", subjects);
    s.dir.write("out.csv", "old\n");
    fs::create_hard_link(s.dir.path() / "s.txt", s.dir.path() / "hard.txt");
    if (c.posix_only)
        fs::create_symlink("s.txt", s.dir.path() / "soft.txt");
    const Outcome o = run_tool(s.dir, c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(s.dir.read("s.txt"), subjects);
    EXPECT_EQ(s.dir.read("c.txt"), clothoid);
    EXPECT_EQ(s.dir.read("stdin.bin"), subjects);
    EXPECT_EQ(s.dir.read("out.csv"), "old\n");
    EXPECT_FALSE(s.dir.exists("same.out"));
    EXPECT_EQ(temporaries(s.dir), 0u);
}

std::string name_of(const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Outputs, Refused, testing::Values(
    RefusedCase{"output_is_the_picture", {"--stations", "--svg", "same.out", "-o", "same.out", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o same.out and --svg same.out are one file\n"},
    RefusedCase{"output_is_the_picture_by_another_name",
                {"--stations", "--svg", "./out.csv", "-o", "out.csv", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o out.csv and --svg ./out.csv are one file\n"},
    RefusedCase{"output_is_the_subjects", {"--stations", "-o", "s.txt", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o s.txt is the subjects file s.txt\n"},
    RefusedCase{"picture_is_the_subjects", {"--stations", "--svg", "s.txt", "c.txt", "60", "s.txt"},
                "clothoid-foot: --svg s.txt is the subjects file s.txt\n"},
    RefusedCase{"output_is_the_point_file", {"--stations", "-o", "c.txt", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o c.txt is the point file c.txt\n"},
    RefusedCase{"picture_is_the_point_file", {"--stations", "--svg", "c.txt", "-o", "out.csv", "c.txt", "60", "s.txt"},
                "clothoid-foot: --svg c.txt is the point file c.txt\n"},
    RefusedCase{"output_is_standard_input", {"--stations", "-o", "stdin.bin", "c.txt", "60"},
                "clothoid-foot: -o stdin.bin is the subjects file (standard input)\n", true},
    RefusedCase{"output_is_a_hard_link_of_the_subjects", {"--stations", "-o", "hard.txt", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o hard.txt is the subjects file s.txt\n"},
    RefusedCase{"output_links_to_the_subjects", {"--stations", "-o", "soft.txt", "c.txt", "60", "s.txt"},
                "clothoid-foot: -o soft.txt is the subjects file s.txt\n", true},
    RefusedCase{"output_is_a_directory", {"--stations", "-o", ".", "nosuch.txt", "60", "s.txt"},
                "clothoid-foot: cannot create .: Is a directory\n"},
    RefusedCase{"picture_is_a_directory", {"--stations", "--svg", ".", "nosuch.txt", "60", "s.txt"},
                "clothoid-foot: cannot create .: Is a directory\n"}),
    name_of);

// /dev/null is no regular file: both outputs may name it.
TEST(Outputs, TheNullDeviceForBoth)
{
    if (under_a_runner())
        GTEST_SKIP() << "/dev/null";
    Stations s;
    const Outcome o =
        run_tool(s.dir, {"--stations", "-o", "/dev/null", "--svg", "/dev/null", "c.txt", "60", "s.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(temporaries(s.dir), 0u);
}

// A picture that can't be created stops the run before it starts (status 1);
// one that can't be written ends it with 255. Either way the old -o stays,
// no temporary stays, and the line gives the reason.
TEST(Outputs, APictureThatCantBeWrittenKeepsTheOldOutput)
{
    struct Case {
        std::string svg, err;
        int status;
    };
    std::vector<Case> cases = {
        {"nosuch/p.svg", "clothoid-foot: cannot create nosuch/p.svg: No such file or directory\n", 1}};
    if (!under_a_runner() && fs::exists("/dev/full"))
        cases.push_back({"/dev/full", "clothoid-foot: cannot write /dev/full: No space left on device\n", 255});
    for (const Case& c : cases) {
        Stations s;
        s.dir.write("out.csv", "old\n");
        const Outcome o = run_tool(s.dir, {"--stations", "-o", "out.csv", "--svg", c.svg, "c.txt", "60", "s.txt"});
        EXPECT_EQ(o.status, c.status) << c.svg;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(s.dir.read("out.csv"), "old\n") << c.svg;
        EXPECT_EQ(temporaries(s.dir), 0u) << c.svg;
    }
}

// The subjects are a FIFO the test keeps open, so the run waits for more:
// on the signal it dies of that signal, leaving no temporary and the old -o.
TEST(Outputs, ASignalMidRunLeavesNothingBehind)
{
    if (under_a_runner())
        GTEST_SKIP() << "Unix signals";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Stations s;
        s.dir.write("out.csv", "old\n");
        const fs::path fifo = s.dir.path() / "s.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> words = command();
        for (const char* arg : {"--stations", "--jobs", "2", "-o", "out.csv", "--svg", "out.svg", "c.txt", "60",
                                "s.fifo"})
            words.push_back(arg);
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open((s.dir.path() / "stderr.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(s.dir.path().c_str()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Opens once the run does; the run then reads what comes, and waits.
        const int feed = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        const std::string lines = "P1 5000 30000\nP2 0 0\n";
        ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        // The run has its two temporaries, the CSV's and the picture's,
        // once it reads the subjects.
        for (int i = 0; i < 5000 && temporaries(s.dir) < 2; ++i)
            ::usleep(1000);
        EXPECT_EQ(temporaries(s.dir), 2u);
        ASSERT_EQ(::kill(pid, signal), 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        ::close(feed);
        ASSERT_TRUE(WIFSIGNALED(raw)) << signal << ' ' << raw;
        EXPECT_EQ(WTERMSIG(raw), signal);
        EXPECT_EQ(temporaries(s.dir), 0u) << signal;
        EXPECT_EQ(s.dir.read("out.csv"), "old\n");
        EXPECT_FALSE(s.dir.exists("out.svg"));
    }
}

// The two-argument run with a picture over the point file or temp.txt:
// temp.txt, standard output and status as without --svg, the point file
// untouched, one line on standard error.
TEST(Outputs, TheTwoArgumentRunsPictureNeverReplacesItsFiles)
{
    struct Case {
        std::string svg, err;
        bool posix_only;
    };
    const Case cases[] = {
        {"p.txt", "clothoid-foot: no picture p.txt: it is the point file p.txt\n", false},
        {"./p.txt", "clothoid-foot: no picture ./p.txt: it is the point file p.txt\n", false},
        {"hard.txt", "clothoid-foot: no picture hard.txt: it is the point file p.txt\n", false},
        {"soft.txt", "clothoid-foot: no picture soft.txt: it is the point file p.txt\n", true},
        {"temp.txt", "clothoid-foot: no picture temp.txt: it is the result file temp.txt\n", false},
        {"old-temp.txt", "clothoid-foot: no picture old-temp.txt: it is the result file temp.txt\n", false},
    };
    for (const Case& c : cases) {
        if (c.posix_only && under_a_runner())
            continue;
        Scratch plain, drawn;
        for (Scratch* dir : {&plain, &drawn}) {
            dir->write("p.txt", worked_file);
            dir->write("temp.txt", "an earlier answer\r\n");
            fs::create_hard_link(dir->path() / "p.txt", dir->path() / "hard.txt");
            fs::create_hard_link(dir->path() / "temp.txt", dir->path() / "old-temp.txt");
            if (!under_a_runner())
                fs::create_symlink("p.txt", dir->path() / "soft.txt");
        }
        const Outcome without = run_tool(plain, {"p.txt", "100"});
        const Outcome with = run_tool(drawn, {"--svg", c.svg, "p.txt", "100"});
        EXPECT_EQ(with.status, without.status) << c.svg;
        EXPECT_EQ(with.out, without.out) << c.svg;
        EXPECT_EQ(with.temp, without.temp) << c.svg;
        EXPECT_EQ(with.err, c.err);
        EXPECT_EQ(drawn.read("p.txt"), worked_file) << c.svg;
        EXPECT_EQ(temporaries(drawn), 0u) << c.svg;
    }
}

// The two-argument run's picture is an extra: one that can't be made
// changes nothing else.
TEST(Outputs, TheTwoArgumentRunsPictureIntoADirectory)
{
    Scratch dir;
    dir.write("p.txt", worked_file);
    Scratch plain;
    plain.write("p.txt", worked_file);
    const Outcome without = run_tool(plain, {"p.txt", "100"});
    const Outcome with = run_tool(dir, {"--svg", ".", "p.txt", "100"});
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.temp, without.temp);
    EXPECT_EQ(with.err, "clothoid-foot: no picture .: cannot create .: Is a directory\n");
}

}  // namespace
