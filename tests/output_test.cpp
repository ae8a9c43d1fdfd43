// Output files in-process: what is replaced, what is written in place, what
// is kept, and that nothing is left behind.
#include "files/output.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using foot::FileName;
using foot::Output;
using foot::Placing;

namespace fs = std::filesystem;

// Adds one for each entry, at any depth, whose own name contains ".tmp"; the descent matters
// because a link's target, and so its temporary, can lie in a subdirectory. Linked directories
// aren't entered, so nothing is counted twice.
std::size_t temporaries(const Scratch& dir)
{
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
}

// Writes text to name and commits it; the error line, or empty.
std::string write_output(const std::string& name, const std::string& text, foot::TempRegistry* temps = nullptr)
{
    // Local, so it is destroyed on return: when a caller counts temporaries, the Output is already
    // gone, whether or not it was committed.
    Output out;
    if (!out.open(foot::find_target(FileName{name.c_str()}), temps))
        return out.error();
    out.put(text);
    std::string why;
    // Empty means success here, so a failed commit has to leave a reason in why or the callers
    // would take it for a good one.
    return foot::commit_together({&out}, why) ? "" : why;
}

TEST(Output, ReplacingAFileKeepsItsMode)
{
    Scratch dir;
    const std::string file = (dir.path() / "out.csv").string();
    dir.write("out.csv", "old\n");
    // chmod isn't cut by the umask, so the mode is exactly 0640. A new file under the common umask
    // 022 would get 0644, so a mode that isn't carried over shows.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(write_output(file, "new\n"), "");
    EXPECT_EQ(dir.read("out.csv"), "new\n");
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten
    EXPECT_EQ(temporaries(dir), 0u);
}

// The link stays; the file at the end of the chain gets the text, its
// temporary beside it.
TEST(Output, ALinkStaysALink)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::string start, written;  // the name given, the file that gets the text
    };
    // A relative link is read from the directory that holds it. In the chain, a names b, b names
    // sub/c, and sub/c names real.csv inside sub, so the text belongs in sub/real.csv.
    const Case cases[] = {
        {"one link", {{"link.csv", "real.csv"}}, "link.csv", "real.csv"},
        {"read from the link's directory", {{"sub/link.csv", "real.csv"}, {"up", "sub/link.csv"}}, "up",
         "sub/real.csv"},
        {"a chain", {{"a", "b"}, {"b", "sub/c"}, {"sub/c", "real.csv"}}, "a", "sub/real.csv"},
        {"dangling", {{"link.csv", "sub/new.csv"}}, "link.csv", "sub/new.csv"},
    };
    for (const Case& c : cases) {
        Scratch dir;
        fs::create_directory(dir.path() / "sub");
        // Both places hold a real.csv, so a link resolved from the wrong directory writes the
        // other file and leaves "old" in the expected one.
        dir.write("real.csv", "old\n");
        dir.write("sub/real.csv", "old\n");
        // The link text is stored as given and needn't name anything yet, so the order of the
        // links is free: a is made before b exists.
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, dir.path() / link);
        EXPECT_EQ(write_output((dir.path() / c.start).string(), "new\n"), "") << c.name;
        EXPECT_EQ(dir.read(c.written), "new\n") << c.name;
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << c.name << ' ' << link;
            // Compares the stored text, so a link made anew with an absolute path would fail too.
            EXPECT_EQ(fs::read_symlink(dir.path() / link), to) << c.name;
        }
        EXPECT_EQ(temporaries(dir), 0u) << c.name;
    }
}

TEST(Output, AFifoIsWrittenInPlace)
{
    Scratch dir;
    const std::string fifo = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No reader exists yet, and a blocking open of the FIFO for writing would hang here; the
    // target has to be classified without one.
    const foot::OutputTarget target = foot::find_target(FileName{fifo.c_str()});
    EXPECT_EQ(target.placing, Placing::in_place);
    std::string got;
    // Opening a FIFO for one end blocks until the other end is opened, so reader and writer need
    // separate threads.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char block[256];
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
            got.append(block, static_cast<std::size_t>(n));
        ::close(fd);
    });
    EXPECT_EQ(write_output(fifo, "through the pipe\n"), "");
    // The reader ends when read gives 0, after the writer has closed its end. Only after the join
    // may this thread look at got.
    reader.join();
    EXPECT_EQ(got, "through the pipe\n");
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(temporaries(dir), 0u);
}

TEST(Output, ADeviceIsWrittenInPlace)
{
    EXPECT_EQ(foot::find_target(FileName{"/dev/null"}).placing, Placing::in_place);
    EXPECT_EQ(write_output("/dev/null", "gone\n"), "");
    struct stat st;
    ASSERT_EQ(::lstat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Each refusal names the output and ends with the system's reason.
TEST(Output, WhatCantBeCreated)
{
    Scratch dir;
    fs::create_directory(dir.path() / "d");
    // The link names itself, so following it never ends and the system gives up with ELOOP.
    fs::create_symlink("loop", dir.path() / "loop");
    ::chdir(dir.path().c_str());
    struct Case {
        const char* name;
        std::string error;
    };
    // The names are relative to the scratch directory, now the working directory, because each
    // message repeats the name as it was given.
    const Case cases[] = {
        {"d", "cannot create d: Is a directory"},
        {".", "cannot create .: Is a directory"},
        {"nosuch/out.csv", "cannot create nosuch/out.csv: No such file or directory"},
        {"loop", "cannot create loop: Too many levels of symbolic links"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(write_output(c.name, "x"), c.error) << c.name;
    EXPECT_EQ(temporaries(dir), 0u);
    ::chdir("/");
}

// A full device as one of two outputs: neither target changes, and no
// temporary file stays.
TEST(Output, TwoOutputsAreCommittedTogether)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Scratch dir;
    dir.write("a.csv", "old a\n");
    const std::string a = (dir.path() / "a.csv").string(), b = (dir.path() / "b.svg").string();
    // Both orders matter. With a.csv first, it is complete when the second output fails and still
    // mustn't be replaced; with /dev/full first, b.svg mustn't appear after the failure.
    for (const bool full_first : {false, true}) {
        Output first, second;
        ASSERT_TRUE(first.open(foot::find_target(FileName{full_first ? "/dev/full" : a.c_str()}), nullptr));
        ASSERT_TRUE(second.open(foot::find_target(FileName{full_first ? b.c_str() : "/dev/full"}), nullptr));
        // /dev/full can be opened but refuses every write with ENOSPC. The result of put isn't
        // looked at here: the failure has to surface in commit_together.
        first.put(std::string(100000, 'x'));
        second.put(std::string(100000, 'y'));
        std::string why;
        EXPECT_FALSE(foot::commit_together({&first, &second}, why));
        EXPECT_EQ(why, "cannot write /dev/full: No space left on device");
        EXPECT_EQ(dir.read("a.csv"), "old a\n");
        EXPECT_FALSE(dir.exists("b.svg"));
        // Both outputs are still in scope, so the failed commit itself must have removed the
        // temporary, not a destructor.
        EXPECT_EQ(temporaries(dir), 0u);
    }
    // Both complete: both replaced.
    Output first, second;
    // a.csv exists and b.svg doesn't, so this commit covers a replacement and a new file at once.
    ASSERT_TRUE(first.open(foot::find_target(FileName{a.c_str()}), nullptr));
    ASSERT_TRUE(second.open(foot::find_target(FileName{b.c_str()}), nullptr));
    first.put("new a\n");
    second.put("new b\n");
    std::string why;
    EXPECT_TRUE(foot::commit_together({&first, &second}, why)) << why;
    EXPECT_EQ(dir.read("a.csv"), "new a\n");
    EXPECT_EQ(dir.read("b.svg"), "new b\n");
}

TEST(Output, NotCommittedIsGone)
{
    Scratch dir;
    dir.write("out.csv", "old\n");
    {
        Output out;
        ASSERT_TRUE(out.open(foot::find_target(FileName{(dir.path() / "out.csv").c_str()}), nullptr));
        out.put("half");
        // The text is in a temporary at this point; the end of the block then destroys the Output
        // without a commit, which must remove it.
        EXPECT_EQ(temporaries(dir), 1u);
    }
    EXPECT_EQ(dir.read("out.csv"), "old\n");
    EXPECT_EQ(temporaries(dir), 0u);
}

// The registry removes every temporary at once; afterwards nothing is
// created or committed.
TEST(Output, ARegistryClearedRemovesTheTemporaries)
{
    Scratch dir;
    dir.write("out.csv", "old\n");
    const std::string file = (dir.path() / "out.csv").string();
    // Declared before out, so it is destroyed after it and the pointer passed to open stays valid
    // for the whole life of the Output.
    foot::TempRegistry temps;
    Output out;
    ASSERT_TRUE(out.open(foot::find_target(FileName{file.c_str()}), &temps));
    out.put("new\n");
    EXPECT_EQ(temporaries(dir), 1u);
    temps.remove_all();
    EXPECT_TRUE(temps.cleared());
    EXPECT_EQ(temporaries(dir), 0u);
    std::string why;
    EXPECT_FALSE(foot::commit_together({&out}, why));
    EXPECT_EQ(dir.read("out.csv"), "old\n");
    // A cleared registry stays cleared: a fresh Output given the same one must fail too, with
    // whatever message.
    EXPECT_NE(write_output(file, "again", &temps), "");
    EXPECT_EQ(dir.read("out.csv"), "old\n");
    EXPECT_EQ(temporaries(dir), 0u);
}

// One file by other names: a hard link, ./x, a symbolic link, a path
// through its directory; and two names of a file not there yet.
TEST(Output, TheSameFileByAnotherName)
{
    Scratch dir;
    fs::create_directory(dir.path() / "sub");
    dir.write("x", "x\n");
    dir.write("y", "y\n");
    fs::create_hard_link(dir.path() / "x", dir.path() / "hard");
    fs::create_symlink("x", dir.path() / "soft");
    fs::create_directory_symlink("sub", dir.path() / "subdir");
    const auto target = [&](const std::string& name) {
        return foot::find_target(FileName{(dir.path() / name).c_str()}).identity;
    };
    const auto input = [&](const std::string& name) { return foot::identify(FileName{(dir.path() / name).c_str()}); };
    struct Case {
        std::string output, input;
        bool same;
    };
    // A file not there yet has no inode to compare, so its directory and last name decide: subdir
    // links to sub, which makes subdir/new and sub/new one file, while sub/new and new share only
    // the last name.
    const Case cases[] = {
        {"x", "x", true},        {"x", "./x", true},          {"./x", "sub/../x", true},
        {"x", "hard", true},     {"soft", "x", true},         {"x", "soft", true},
        {"x", "y", false},       {"new", "./new", true},      {"subdir/new", "sub/new", true},
        {"new", "other", false}, {"sub/new", "new", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foot::same_file(target(c.output), input(c.input)), c.same) << c.output << " / " << c.input;
    // A stream by device and inode.
    std::FILE* x = std::fopen((dir.path() / "x").c_str(), "rb");
    ASSERT_NE(x, nullptr);
    // The stream was opened as x and the target is called hard, so the names can't produce the
    // match.
    EXPECT_TRUE(foot::same_file(target("hard"), foot::identify(x)));
    EXPECT_FALSE(foot::same_file(target("y"), foot::identify(x)));
    std::fclose(x);
}

}  // namespace
