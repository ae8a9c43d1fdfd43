// Runs commands in turn in one directory, RUNS rounds, and prints the median
// wall time of each and their ratios to the last one.
//   alternate RUNS DIR COMMAND_A... -- COMMAND_B... [-- COMMAND_C...]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

double run_once(char** argv)
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    int status;
    waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: alternate RUNS DIR COMMAND_A... -- COMMAND_B... [-- COMMAND_C...]\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    std::vector<char**> commands{argv + 3};
    for (char** arg = argv + 3; *arg != nullptr; ++arg) {
        if (std::strcmp(*arg, "--") == 0) {
            *arg = nullptr;
            commands.push_back(arg + 1);
        }
    }
    if (commands.size() < 2) {
        std::fprintf(stderr, "alternate: no -- between the commands\n");
        return 2;
    }
    for (char** command : commands) {
        if (*command == nullptr) {
            std::fprintf(stderr, "alternate: an empty command\n");
            return 2;
        }
    }
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c)
            times[c].push_back(run_once(commands[c]));
    }
    std::vector<double> medians;
    for (std::size_t c = 0; c < commands.size(); ++c) {
        medians.push_back(median(times[c]));
        std::printf("%s: median %.1f us\n", commands[c][0], medians.back());
    }
    const double last = medians.back();
    if (commands.size() == 2) {
        std::printf("ratio: %.3f\n", medians[0] / last);
    } else {
        for (std::size_t c = 0; c + 1 < commands.size(); ++c)
            std::printf("ratio %s: %.3f\n", commands[c][0], medians[c] / last);
    }
    return 0;
}
