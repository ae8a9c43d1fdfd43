// The real executable, run in a fresh directory: its standard output and
// error, temp.txt and status, for the end-to-end suites.
#pragma once

#include "scratch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

struct Outcome {
    int status;
    std::string out;
    std::optional<std::string> temp;  // none when there is no temp.txt file
    std::string err;
};

// The executable under test: this build's, or FOOT_TOOL (the Windows build,
// say), started through FOOT_RUNNER when that is set (wine, say).
inline std::vector<std::string> command()
{
    std::vector<std::string> c;
    if (const char* runner = std::getenv("FOOT_RUNNER"); runner != nullptr && *runner != 0)
        c.push_back(runner);
    const char* tool = std::getenv("FOOT_TOOL");
    c.push_back(tool != nullptr && *tool != 0 ? tool : TOOL_PATH);
    return c;
}

// A resource limit the tool starts under (RLIMIT_AS, say); the hard limit
// is raised to it only where it is lower.
struct Limit {
    int resource;
    rlim_t value;
};

// Runs the tool in dir with standard input from the file stdin.bin there
// (empty when there is none). Status 126 when a limit can't be set, or when
// become, called in the child just before the tool starts (to take another
// user's identity, say), returns false.
inline Outcome run_tool(const Scratch& dir, const std::vector<std::string>& args,
                        const std::vector<Limit>& limits = {}, bool (*become)(const char* tool) = nullptr)
{
    if (!dir.exists("stdin.bin"))
        dir.write("stdin.bin", "");
    std::vector<std::string> words = command();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open((dir.path() / "stdin.bin").c_str(), O_RDONLY);
        int out = ::open((dir.path() / "stdout.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open((dir.path() / "stderr.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0
            || ::dup2(err, 2) < 0 || ::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        for (const Limit& l : limits) {
            struct rlimit now {};
            ::getrlimit(l.resource, &now);
            const rlim_t hard = now.rlim_max != RLIM_INFINITY && now.rlim_max < l.value ? l.value : now.rlim_max;
            const struct rlimit to {l.value, hard};
            if (::setrlimit(l.resource, &to) != 0)
                ::_exit(126);
        }
        if (become != nullptr && !become(argv[0]))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // Standard output sent to a device (/dev/full, say) is not read back.
    const bool device = std::filesystem::is_symlink(dir.path() / "stdout.bin");
    Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, device ? "" : dir.read("stdout.bin"),
              std::nullopt, dir.read("stderr.bin")};
    std::filesystem::path temp = dir.path() / "temp.txt";
    if (std::filesystem::is_regular_file(temp))
        o.temp = dir.read("temp.txt");
    return o;
}

