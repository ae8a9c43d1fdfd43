// Runs two commands alternately in one directory and prints the median wall
// time of each and their ratio.
//   alternate RUNS DIR COMMAND_A... -- COMMAND_B...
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
        std::fprintf(stderr, "usage: alternate RUNS DIR COMMAND_A... -- COMMAND_B...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    char** a = argv + 3;
    char** b = a;
    while (*b != nullptr && std::strcmp(*b, "--") != 0)
        ++b;
    if (*b == nullptr) {
        std::fprintf(stderr, "alternate: no -- between the commands\n");
        return 2;
    }
    *b++ = nullptr;
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(run_once(a));
        tb.push_back(run_once(b));
    }
    double ma = median(ta), mb = median(tb);
    std::printf("%s: median %.1f us\n%s: median %.1f us\nratio: %.3f\n", a[0], ma, b[0], mb, ma / mb);
    return 0;
}
