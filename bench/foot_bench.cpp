// Costs of the pieces of a run. Run by hand: build/bench/foot_bench
#include "files/number.h"
#include "files/pointfile.h"
#include "geometry/geometry.h"
#include "solver/solver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const double pi = std::atan2(0.0, -1.0);

void BM_clothoid(benchmark::State& state, double tau)
{
    double a = 100, l = a * std::sqrt(2 * tau);
    for (auto _ : state) {
        benchmark::DoNotOptimize(clothoid(a, l));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_clothoid, tau_0_5, 0.5);
BENCHMARK_CAPTURE(BM_clothoid, tau_pi_2, pi / 2);

struct Points {
    double a, bpx, bpy, hpx, hpy, sx, sy;
};

// What the driver does between reading the points and writing the answer.
bool solve(const Points& p, double& l)
{
    double angle = pola(p.hpx - p.bpx, p.hpy - p.bpy);
    wl_henkan(angle, p.bpx, p.bpy, p.sx, p.sy);
    double curve = p.a < 0 ? -1 : 1;
    if (henkan.x <= 0)
        return false;
    Question q{std::fabs(p.a), curve, angle, pi, 0, p.bpx, p.bpy, p.sx, p.sy};
    return find_foot(q, l);
}

void BM_solve_worked_example(benchmark::State& state)
{
    Points p{100, 2000, 1000, 12000, 1000, 30000, 5000};
    double l;
    for (auto _ : state)
        benchmark::DoNotOptimize(solve(p, l));
}
BENCHMARK(BM_solve_worked_example);

// A thousand questions of drawing size: any start and direction, parameters
// from 20 to 500, subject points up to 1.5 A ahead and to either side.
std::vector<Points> generated_questions()
{
    std::uint64_t state = 20261220;
    auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<Points> set;
    for (int i = 0; i < 1000; ++i) {
        Points p;
        p.a = uniform(20, 500) * (uniform(0, 1) < 0.5 ? -1 : 1);
        p.bpx = uniform(-1e6, 1e6);
        p.bpy = uniform(-1e6, 1e6);
        double angle = uniform(-pi, pi);
        p.hpx = p.bpx + 1000 * std::cos(angle);
        p.hpy = p.bpy + 1000 * std::sin(angle);
        double along = uniform(0, 1500) * std::fabs(p.a), across = uniform(-1000, 1000) * std::fabs(p.a);
        p.sx = p.bpx + along * std::cos(angle) - across * std::sin(angle);
        p.sy = p.bpy + along * std::sin(angle) + across * std::cos(angle);
        set.push_back(p);
    }
    return set;
}

// One question per iteration, round the set: the time is the cost of one.
void BM_solve_generated(benchmark::State& state)
{
    std::vector<Points> set = generated_questions();
    std::size_t i = 0, answered = 0;
    double l;
    for (auto _ : state) {
        answered += solve(set[i], l);
        i = i + 1 == set.size() ? 0 : i + 1;
    }
    state.counters["answered"] = static_cast<double>(answered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_solve_generated);

using Writer = std::size_t (*)(double, char*);

// Eight numbers a run writes, with halfway cases and carries among them.
void BM_writer(benchmark::State& state, Writer write, std::vector<double> values)
{
    char out[number_text_max];
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(write(v, out));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK_CAPTURE(BM_writer, write_e, write_e,
                  {1371.6666, 30143.82, -0.5, 0, 1.0000015, 9.9999996, 1e-300, 6.02e23});
BENCHMARK_CAPTURE(BM_writer, write_f53, write_f53,
                  {28.148, 133.6274, 0, -0.0004, 12.3455, 99.9995, 1e5, 0.0125});

void BM_read_points_worked_example(benchmark::State& state)
{
    const std::string bytes =
        "CLOTHOID-DATA\r\nhp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(read_points(bytes).sx);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_read_points_worked_example);

}  // namespace

BENCHMARK_MAIN();
