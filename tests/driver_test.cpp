// End to end: the real executable, run in a fresh directory per case; its
// temp.txt, standard output and status are compared byte for byte.
#include "questions.h"
#include "tool.h"
#include "utf16.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Runs the built tool on small point files and checks what it leaves in temp.txt, what it prints
// and its exit status. Tables of Case share the one test of Runs, and single tests cover options,
// file trouble and large input. The last suite replays generated questions against a recorded
// fixture, dealt out to six shards of 40. Raising the count needs a fresh fixture, since a
// question not found there fails.
constexpr int generated_count = 240;
constexpr int generated_shards = 6;

const std::string worked_file = "hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";
// Exponents have three digits, where the C standard's %e gives two for such values (e+03), and
// lines end in CR LF; both are part of the bytes compared.
const std::string worked_answer =
    "1.371667e+003 3.014382e+004 5.000000e+003 3.000000e+004\r\n"
    "ch 1.371667e+003 3.014382e+004 1.371667e+003 0.000000e+000 \"28.148\r\n";
// Put in temp.txt before a run, this shows whether the tool left the file alone: opening it for a
// fresh answer would at least empty it.
const std::string earlier = "an earlier answer\r\n";

struct Case {
    // Becomes part of the test's name through name_of, so it takes letters, digits and
    // underscores, and must be unique within its suite.
    const char* name;
    std::string point_file;          // written as p.txt
    std::vector<std::string> args;
    std::string temp;                // what temp.txt holds afterwards
    std::string out;
    int status;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
    for (const std::string& arg : c.args)
        *os << ' ' << arg;
}

class Runs : public testing::TestWithParam<Case> {};

// temp.txt holds an earlier answer before every run.
TEST_P(Runs, WriteExactlyTheseBytes)
{
    const Case& c = GetParam();
    Scratch dir;
    dir.write("p.txt", c.point_file);
    dir.write("temp.txt", earlier);
    Outcome o = run_tool(dir, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.temp, c.temp);
}

std::string name_of(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// The foot is the start point itself. An answer is written and the status is still 1, so status 1
// doesn't mean that temp.txt holds a message.
const std::string start_answer =
    "1.000000e+003 2.000000e+003 5.000000e+003 2.000000e+003\r\n"
    "1.000000e+003 2.000000e+003 1.000000e+003 0.000000e+000 \"0.000\r\n";

// The main tangent runs from hp1 towards hp2, here along the second coordinate, so an hp3 at 1000
// lies behind a start at 2000. A zero parameter is reported before that. The parameter may have a
// leading space, a D exponent and text after it: 1D2xyz is 100. The diagonal cases depend on the
// sign of a rounding error, so regrouping the arithmetic, or fusing a multiply with an add, can
// turn an answer into no_answer_message.
INSTANTIATE_TEST_SUITE_P(Questions, Runs, testing::Values(
    Case{"worked_example", worked_file, {"p.txt", "100"}, worked_answer, "", 0},
    Case{"extra_arguments_ignored", worked_file, {"p.txt", "100", "x", "y"}, worked_answer, "", 0},
    Case{"parameter_zero", worked_file, {"p.txt", "0"}, parameter_message, "", 1},
    Case{"parameter_absent", worked_file, {"p.txt"}, parameter_message, "", 1},
    Case{"parameter_not_a_number", worked_file, {"p.txt", "abc"}, parameter_message, "", 1},
    Case{"parameter_negative_zero", worked_file, {"p.txt", "-0.0"}, parameter_message, "", 1},
    Case{"parameter_bare_exponent", worked_file, {"p.txt", "1e"}, parameter_message, "", 1},
    Case{"parameter_with_d_exponent", worked_file, {"p.txt", " 1D2xyz"}, worked_answer, "", 0},
    Case{"behind_the_start_point",
         "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 500 1000\r\n", {"p.txt", "50"}, no_answer_message, "", 1},
    Case{"zero_parameter_wins_over_behind",
         "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 500 1000\r\n", {"p.txt", "0"}, parameter_message, "", 1},
    Case{"on_the_start_normal",
         "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 5000 2000\r\n", {"p.txt", "100"}, start_answer, "", 1},
    Case{"on_the_start_normal_negative_parameter",
         "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 5000 2000\r\n", {"p.txt", "-100"}, start_answer, "", 1},
    // Off the axes the tangent coordinate of a point on the normal is a
    // rounding residue, and its sign decides.
    Case{"diagonal_residue_behind", "hp1 0 0\r\nhp2 1000 1000\r\nhp3 5000 -5000\r\n",
         {"p.txt", "100"}, no_answer_message, "", 1},
    Case{"diagonal_residue_ahead", "hp1 0 0\r\nhp2 1000 1000\r\nhp3 -5000 5000\r\n",
         {"p.txt", "100"},
         "3.215549e-013 3.215549e-013 -5.000000e+003 5.000000e+003\r\n"
         "ch 3.215549e-013 3.215549e-013 3.215549e-013 0.000000e+000 \"0.000\r\n", "", 0}),
    name_of);

// Incomplete point files get the no-answer message, after the parameter test.
INSTANTIATE_TEST_SUITE_P(Incomplete, Runs, testing::Values(
    Case{"missing_hp3", "hp1 1000 2000\r\nhp2 1000 12000\r\n", {"p.txt", "100"},
         no_answer_message, "", 1},
    Case{"missing_hp3_zero_parameter", "hp1 1000 2000\r\nhp2 1000 12000\r\n", {"p.txt", "0"},
         parameter_message, "", 1},
    Case{"last_hp1_short", worked_file + "hp1 1000\r\n", {"p.txt", "100"}, no_answer_message, "", 1},
    Case{"empty_file", "", {"p.txt", "100"}, no_answer_message, "", 1},
    Case{"binary_noise", "\x01\xff\x80\0\x1b[2J\xfe\x1a hp1 1 2\r\n"s, {"p.txt", "100"},
         no_answer_message, "", 1}),
    name_of);

// Nothing is touched when the question can't be read.
INSTANTIATE_TEST_SUITE_P(CannotOpen, Runs, testing::Values(
    Case{"missing_point_file", worked_file, {"nosuch.txt", "100"}, earlier,
         "cannot open : nosuch.txt\r\n", 1},
    Case{"no_arguments", worked_file, {}, earlier, "cannot open : (null)\r\n", 1},
    Case{"empty_name", worked_file, {"", "100"}, earlier, "cannot open : \r\n", 1},
    Case{"point_file_is_a_directory", worked_file, {".", "100"}, earlier, "cannot open : .\r\n", 1}),
    name_of);

// Point files as Windows' own tools write them: a byte-order mark first.
const std::u16string worked16 = u"hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";

// In mark_in_mid_file the mark keeps the last line from being read as a point. Were it dropped
// there, hp3 1 -5 would replace the earlier hp3, lie behind the start and give no answer. In
// odd_last_byte, half a UTF-16 unit at the end must not spoil the points already read.
INSTANTIATE_TEST_SUITE_P(Marks, Runs, testing::Values(
    Case{"utf8_mark", utf8_mark + worked_file, {"p.txt", "100"}, worked_answer, "", 0},
    Case{"utf16le_mark_crlf", utf16le_mark + utf16(worked16, ByteOrder::little), {"p.txt", "100"},
         worked_answer, "", 0},
    Case{"utf16be_mark", utf16be_mark + utf16(worked16, ByteOrder::big), {"p.txt", "100"},
         worked_answer, "", 0},
    Case{"utf16_japanese_title",
         utf16le_mark + utf16(u"\u30af\u30ed\u30bd\u30a4\u30c9\u66f2\u7dda\r\n" + worked16, ByteOrder::little),
         {"p.txt", "100"}, worked_answer, "", 0},
    Case{"mark_in_mid_file", worked_file + utf8_mark + "hp3 1 -5\r\n", {"p.txt", "100"},
         worked_answer, "", 0},
    Case{"mark_alone", utf16le_mark, {"p.txt", "100"}, no_answer_message, "", 1},
    Case{"odd_last_byte", utf16le_mark + utf16(worked16, ByteOrder::little) + "\x0D", {"p.txt", "100"},
         worked_answer, "", 0},
    Case{"mark_then_zero_parameter", utf16le_mark + utf16(worked16, ByteOrder::little), {"p.txt", "0"},
         parameter_message, "", 1}),
    name_of);

// Options are read only when the first argument is one.
TEST(Options, HelpAndVersion)
{
    Scratch dir;
    dir.write("temp.txt", earlier);
    // Help wins over a --version before it and an unknown option after it. One directory serves
    // all these runs, so a write by any of them would show in temp.txt.
    for (auto args : {std::vector<std::string>{"--help"}, {"--help", "p.txt", "100"},
                      {"--version", "--help"}, {"--help", "--bogus"}}) {
        const Outcome o = run_tool(dir, args);
        EXPECT_EQ(o.status, 0) << args[0];
        EXPECT_EQ(o.out.rfind("usage: clothoid-foot [--svg FILE] POINTFILE A\n", 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.temp, earlier);
    }
    const Outcome o = run_tool(dir, {"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "clothoid-foot " FOOT_VERSION "\n");
}

TEST(Options, AnUnknownOptionIsRefused)
{
    Scratch dir;
    dir.write("temp.txt", earlier);
    const Outcome o = run_tool(dir, {"--version", "--bogus"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // Option errors go to standard error, unlike the "cannot open" messages, which go to standard
    // output. The empty output also shows that --version isn't carried out before the rest is
    // looked at.
    EXPECT_EQ(o.err, "clothoid-foot: unknown option --bogus\n");
    EXPECT_EQ(o.temp, earlier);
}

// A first argument that begins with -- but is no option names the point file;
// an option anywhere else is the parameter or is never read.
TEST(Options, OnlyTheFirstArgumentCanStartThem)
{
    Scratch dir;
    dir.write("--points.txt", worked_file);
    // The name begins with the option --points, so options have to be matched whole and not by
    // their first letters.
    Outcome o = run_tool(dir, {"--points.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.temp, worked_answer);
    dir.write("p.txt", worked_file);
    o = run_tool(dir, {"p.txt", "100", "--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.temp, worked_answer);
    // In second place --help is the parameter, and as it is no number the run ends like one with a
    // zero.
    o = run_tool(dir, {"p.txt", "--help"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.temp, parameter_message);
}

// A name outside the system's code page opens too (on Windows through its
// UTF-16 form).
TEST(Run, AJapaneseFileName)
{
    Scratch dir;
    dir.write("\xE7\x82\xB9\xE7\xBE\xA4.txt", worked_file);  // 点群.txt
    const Outcome o = run_tool(dir, {"\xE7\x82\xB9\xE7\xBE\xA4.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.temp, worked_answer);
}

// A direction point on the start point gives the main tangent along +x.
TEST(Run, DirectionPointOnTheStartPoint)
{
    Scratch same, along;
    same.write("p.txt", "hp1 0 0\r\nhp2 0 0\r\nhp3 5000 30000\r\n");
    along.write("p.txt", "hp1 0 0\r\nhp2 0 1000\r\nhp3 5000 30000\r\n");
    // With hp2 on hp1 there is no direction to take from the file. The other file puts hp2 1000
    // away along the axis used instead, and the two answers must agree to the byte.
    Outcome o = run_tool(same, {"p.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.temp, run_tool(along, {"p.txt", "100"}).temp);
}

TEST(Run, APointFileNamedTempTxtIsReadBeforeItIsReplaced)
{
    Scratch dir;
    // Opening temp.txt for output before the points are read would empty the input, and the run
    // would end in no_answer_message.
    dir.write("temp.txt", worked_file);
    Outcome o = run_tool(dir, {"temp.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.temp, worked_answer);
}

TEST(Run, TheShippedExample)
{
    Scratch dir;
    Outcome o = run_tool(dir, {EXAMPLES "/worked.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.temp, Scratch::read_file(EXAMPLES "/worked-temp.txt"));
}

TEST(Run, TempTxtThatIsADirectoryCannotBeOpened)
{
    Scratch dir;
    dir.write("p.txt", worked_file);
    std::filesystem::create_directory(dir.path() / "temp.txt");
    Outcome o = run_tool(dir, {"p.txt", "100"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "cannot open : temp.txt\r\n");
}

TEST(Run, AFullDiskNeverClaimsSuccess)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Scratch dir;
    dir.write("p.txt", worked_file);
    // /dev/full opens normally and fails writes for lack of space. With buffered output the error
    // may come as late as the flush or close, so the status can't be settled before those. The
    // link needs temp.txt to be opened in place: a new file renamed over it would replace the link
    // and never meet the error.
    std::filesystem::create_symlink("/dev/full", dir.path() / "temp.txt");
    // 255 stands apart from the 0 and 1 of the other runs, so a caller can tell a lost result from
    // an answer or a refusal.
    EXPECT_EQ(run_tool(dir, {"p.txt", "100"}).status, 255);  // an answer
    EXPECT_EQ(run_tool(dir, {"p.txt", "0"}).status, 255);    // a message
    dir.write("p.txt", "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 5000 2000\r\n");
    EXPECT_EQ(run_tool(dir, {"p.txt", "100"}).status, 255);  // the start-point answer
    dir.write("p.txt", "hp1 1000 2000\r\nhp2 1000 12000\r\nhp3 5000 1000\r\n");
    EXPECT_EQ(run_tool(dir, {"p.txt", "100"}).status, 255);  // the no-answer message
}

TEST(Run, AnUnreadablePointFileCannotBeOpened)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    Scratch dir;
    dir.write("p.txt", worked_file);
    dir.write("temp.txt", earlier);
    ::chmod((dir.path() / "p.txt").c_str(), 0);
    Outcome o = run_tool(dir, {"p.txt", "100"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "cannot open : p.txt\r\n");
    EXPECT_EQ(o.temp, earlier);
}

// Reading the tool's own memory from its start fails: a read error after the open.
TEST(Run, APointFileThatFailsToReadCannotBeOpened)
{
    if (!std::filesystem::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc here";
    Scratch dir;
    dir.write("temp.txt", earlier);
    Outcome o = run_tool(dir, {"/proc/self/mem", "100"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "cannot open : /proc/self/mem\r\n");
    // The failure comes after the open, so an untouched temp.txt shows that the tool opens it for
    // output no earlier than the end of a successful read.
    EXPECT_EQ(o.temp, earlier);
}

TEST(Run, BinaryNoise)
{
    std::string noise(1 << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) {
        // A linear congruential step modulo 2^32 from a fixed start, so each run gets the same
        // megabyte. The top byte is taken because the low bits of such a sequence repeat after
        // short cycles.
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
        c = c == '\x1a' ? '\n' : c;  // no early end
    }
    Scratch dir;
    // The line break keeps the noise's last line from running into hp1. A point line that arose by
    // chance in the noise would do no harm, as the later points replace it.
    dir.write("p.txt", noise + "\n" + worked_file);
    Outcome o = run_tool(dir, {"p.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.temp, worked_answer);
    dir.write("p.txt", noise);
    o = run_tool(dir, {"p.txt", "100"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.temp, no_answer_message);
}

TEST(Run, ALongLineOfSeveralMegabytes)
{
    Scratch dir;
    // 5 * 2^20 = 5242880 digits before the first line end. A reader that cut lines at a fixed
    // length would have to skip all the pieces to reach hp1 at a line's start.
    dir.write("p.txt", std::string(5 << 20, '7') + "\r\n" + worked_file);
    Outcome o = run_tool(dir, {"p.txt", "100"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.temp, worked_answer);
}

// Generated questions of drawing size, answered once by this build and kept
// in a fixture: every build on every platform must give the same bytes.
// FOOT_RECORD=1 writes the fixture afresh instead of comparing.
using foot::generated::generated_questions;

const std::string generated_fixture = FIXTURES "/generated-answers.txt";

// The fixture: "== N STATUS" and then that question's temp.txt, for each.
std::string record(std::size_t i, const Outcome& o)
{
    return "== " + std::to_string(i) + " " + std::to_string(o.status) + "\n" + o.temp.value_or("");
}

class GeneratedQuestions : public testing::TestWithParam<int> {};

TEST_P(GeneratedQuestions, GiveTheRecordedBytes)
{
    const std::vector<foot::generated::GeneratedQuestion> set = generated_questions(generated_count);
    std::string fixture = Scratch::read_file(generated_fixture);
    // The variable's presence is what counts, so FOOT_RECORD=0 records too.
    bool recording = std::getenv("FOOT_RECORD") != nullptr;
    std::string recorded;
    for (std::size_t i = 0; i < set.size(); ++i) {
        // Shard 2 takes questions 2, 8, 14 and so on. When recording, nothing is skipped: each
        // shard runs the whole set and shard 0 alone writes it, or the shards would overwrite one
        // another with their parts.
        if (!recording && static_cast<int>(i % generated_shards) != GetParam())
            continue;
        Scratch dir;
        dir.write("p.txt", set[i].point_file);
        Outcome o = run_tool(dir, {"p.txt", set[i].parameter});
        EXPECT_EQ(o.out, "");
        std::string mine = record(i, o);
        if (recording) {
            recorded += mine;
            continue;
        }
        // The space after the number keeps question 5 from finding 50. An answer must not itself
        // contain two equals signs and a space, or its record would be cut there.
        std::size_t start = fixture.find("== " + std::to_string(i) + " ");
        // For the last question end is npos, and substr takes the rest. If start is npos, start +
        // 1 wraps to 0 and this search does no harm, but substr would throw, so ASSERT_NE has to
        // come before it.
        std::size_t end = fixture.find("== ", start + 1);
        ASSERT_NE(start, std::string::npos) << "question " << i << " is not in the fixture";
        EXPECT_EQ(mine, fixture.substr(start, end - start))
            << set[i].point_file << "parameter " << set[i].parameter;
    }
    if (recording && GetParam() == 0)
        std::ofstream(generated_fixture, std::ios::binary) << recorded;
}

// Range leaves out its end, giving shards 0 to 5, the values that i % generated_shards can take. A
// shard missing here would leave its 40 questions unchecked.
INSTANTIATE_TEST_SUITE_P(Shards, GeneratedQuestions, testing::Range(0, generated_shards));

}  // namespace
