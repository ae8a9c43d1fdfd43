// Costs of the pieces of a run. Run by hand: build/bench/foot_bench
#include "solver/question.h"
#include "files/number.h"
#include "files/pointfile.h"
#include "geometry/geometry.h"
#include "solver/solver.h"
#include "tests/questions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace foot;

void BM_clothoid(benchmark::State& state, double tau)
{
    const double a = 100, l = a * std::sqrt(2 * tau);
    for (auto _ : state) {
        benchmark::DoNotOptimize(clothoid(a, l, Cloth{}));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_clothoid, tau_0_5, 0.5);
BENCHMARK_CAPTURE(BM_clothoid, tau_pi_2, pi / 2);

// The driver's own reading of a point file and a parameter.
Posed posed(const std::string& point_file, const std::string& parameter)
{
    return pose(read_points(point_file), read_number(parameter));
}

void BM_solve_worked_example(benchmark::State& state)
{
    const Posed p = posed("hp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\nhp3 5000.0 30000.0\r\n", "100");
    for (auto _ : state)
        benchmark::DoNotOptimize(solve(p.q));
}
BENCHMARK(BM_solve_worked_example);

// The generated questions of the end-to-end suite, a thousand of them.
std::vector<Posed> questions()
{
    std::vector<Posed> set;
    for (const auto& g : generated::generated_questions(1000))
        set.push_back(posed(g.point_file, g.parameter));
    return set;
}

// One question per iteration, round the set: the time is the cost of one.
void BM_solve_generated(benchmark::State& state)
{
    const std::vector<Posed> set = questions();
    std::size_t i = 0, answered = 0;
    for (auto _ : state) {
        const Foot foot = solve(set[i].q);
        benchmark::DoNotOptimize(foot);
        answered += foot.reason == Reason::answer;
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
