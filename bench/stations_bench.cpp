// The stations run end to end: a million generated points read, solved (every
// foot included) and written in one run, against the two-argument run's cost
// a point. Run by hand: build/bench/stations_bench
#include "driver/run.h"
#include "geometry/geometry.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace foot;

constexpr double a = 100;

struct Files {
    std::filesystem::path dir, clothoid, near, spread;
};

// Points within half a radius of the curve (at most 200 m off it), and points
// spread over the whole domain, beyond the centres of curvature too.
const Files& files()
{
    static const Files f = [] {
        Files f;
        f.dir = std::filesystem::temp_directory_path() / ("stations-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(f.dir);
        f.clothoid = f.dir / "c.txt";
        f.near = f.dir / "near.txt";
        f.spread = f.dir / "spread.txt";
        std::FILE* c = std::fopen(f.clothoid.c_str(), "wb");
        std::fputs("hp1 0 0\r\nhp2 0 1000\r\n", c);
        std::fclose(c);
        std::FILE* near = std::fopen(f.near.c_str(), "wb");
        std::FILE* spread = std::fopen(f.spread.c_str(), "wb");
        std::uint64_t state = 12;
        const auto uniform = [&state](double lo, double hi) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (int i = 0; i < 1000000; ++i) {
            const Cloth p = clothoid(a, uniform(1, 170), Cloth{});
            const double d = uniform(-0.5, 0.5) * std::fmin(p.r, 200);
            std::fprintf(near, "P%d,%.3f,%.3f\n", i, (p.y + d * std::cos(p.t)) * 1000,
                         (p.x - d * std::sin(p.t)) * 1000);
            std::fprintf(spread, "%.3f %.3f\n", uniform(-100000, 400000), uniform(-50000, 250000));
        }
        std::fclose(near);
        std::fclose(spread);
        return f;
    }();
    return f;
}

void stations(benchmark::State& state, const std::filesystem::path& subjects, const char* all)
{
    const Files& f = files();
    const std::string jobs = std::to_string(state.range(0) == 0 ? std::thread::hardware_concurrency()
                                                                : state.range(0));
    const std::string c = f.clothoid.string(), s = subjects.string();
    std::vector<const char*> argv = {"clothoid-foot", "--stations", "--jobs", jobs.c_str()};
    if (all != nullptr)
        argv.push_back(all);
    argv.insert(argv.end(), {c.c_str(), "100", s.c_str()});
    for (auto _ : state) {
        std::FILE* out = std::fopen("/dev/null", "wb");
        const int status = run(CommandLine{static_cast<int>(argv.size()), argv.data()},
                               Streams{stdin, out, stderr});
        std::fclose(out);
        if (status != 0)
            state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// jobs 0: every core.
void BM_stations_near(benchmark::State& state) { stations(state, files().near, nullptr); }
BENCHMARK(BM_stations_near)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_stations_all_spread(benchmark::State& state) { stations(state, files().spread, "--all"); }
BENCHMARK(BM_stations_all_spread)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One two-argument run of the real executable (a process each): a million of
// them cost a million times this.
void BM_two_argument_run(benchmark::State& state)
{
    const Files& f = files();
    const std::filesystem::path dir = f.dir / "one";
    std::filesystem::create_directories(dir);
    std::FILE* p = std::fopen((dir / "p.txt").c_str(), "wb");
    std::fputs("hp1 0 0\r\nhp2 0 1000\r\nhp3 5000 30000\r\n", p);
    std::fclose(p);
    const std::string tool = TOOL_PATH, name = (dir / "p.txt").string();
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(name.c_str()),
                    const_cast<char*>("100"), nullptr};
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the tool");
            break;
        }
        int status;
        waitpid(pid, &status, 0);
    }
    std::filesystem::current_path(here);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_two_argument_run)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(files().dir, ignored);
    return 0;
}
