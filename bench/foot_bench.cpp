// Costs of the pieces of a run. Run by hand: build/bench/foot_bench
#include "solver/question.h"
#include "files/number.h"
#include "files/pointfile.h"
#include "files/subjects.h"
#include "runs/writer.h"
#include "geometry/geometry.h"
#include "solver/solver.h"
#include "tests/questions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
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
BENCHMARK_CAPTURE(BM_writer, write_f53_the_long_way, write_f53_the_long_way,
                  {28.148, 133.6274, 0, -0.0004, 12.3455, 99.9995, 1e5, 0.0125});
// The stations run's own: stations, offsets and feet in file units.
BENCHMARK_CAPTURE(BM_writer, write_f53_feet, write_f53,
                  {137.52931, -12.2049, 100491.80612, 32774.24387, 8.03302, 0.00041, 99871.50049, 30006.99951});
BENCHMARK_CAPTURE(BM_writer, write_shortest, write_shortest,
                  {137.52931, -12.2049, 100491.80612, 32774.24387, 8.03302, 0.00041, 99871.50049, 30006.99951});

using Reader = double (*)(std::string_view);

// Eight fields as subject files write them.
void BM_reader(benchmark::State& state, Reader read)
{
    const std::string_view texts[] = {"100491.806", "32774.243", "-4745.248", "225467.237",
                                      "5000",       "0.5",       "1e3",       "181889.805323"};
    for (auto _ : state)
        for (std::string_view t : texts)
            benchmark::DoNotOptimize(read(t));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(texts)));
}
BENCHMARK_CAPTURE(BM_reader, read_number, read_number);
BENCHMARK_CAPTURE(BM_reader, read_number_the_long_way, read_number_the_long_way);

// Lines of the stations benchmark's two files, cut and read as a run reads them.
std::string subject_lines(int lines, bool named)
{
    std::string text;
    char line[96];
    for (int i = 0; i < lines; ++i) {
        const double y = 100000 + 37.125 * i, x = 32000 - 11.0625 * i;
        const int n = named ? std::snprintf(line, sizeof line, "P%d,%.3f,%.3f\n", i, y, x)
                            : std::snprintf(line, sizeof line, "%.3f %.3f\n", y, x);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

using LineReader = SubjectLine (*)(std::string_view, const Reading&, std::string&);

void BM_subject_lines(benchmark::State& state, LineReader read, bool named)
{
    constexpr int lines = 1000;
    const std::string text = subject_lines(lines, named);
    const Reading reading;
    std::string scratch;
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < text.size();) {
            const NextLine next = next_line(text, pos);
            benchmark::DoNotOptimize(read(next.line, reading, scratch));
            pos = next.next;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_subject_lines, named, read_subject_line, true);
BENCHMARK_CAPTURE(BM_subject_lines, named_the_long_way, read_subject_line_the_long_way, true);
BENCHMARK_CAPTURE(BM_subject_lines, y_x, read_subject_line, false);

enum class Way { writer, long_way };

// A point's row as the stations run writes it, by default and with every
// foot in the shortest form.
void BM_point_rows(benchmark::State& state, Way way, Numbers numbers, Rows rows)
{
    RowStyle style;
    style.numbers = numbers;
    style.rows = rows;
    const Placed placed{Reason::answer, 2,
                        {PlacedFoot{137.52931, 100491.80612, 32774.24387, -12.2049},
                         PlacedFoot{301.00471, 99871.50049, 30006.99951, 8.03302}},
                        0, 0};
    const RowWriter writer(style, Table::clothoid_feet);
    const PointRecord record{"P1234", "100491.806", "32774.243", placed, 0, FrameKind::math};
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (int i = 0; i < 100; ++i) {
            if (way == Way::writer)
                writer.add(out, record);
            else
                add_point_rows_the_long_way(out, style, record);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK_CAPTURE(BM_point_rows, three_decimals, Way::writer, Numbers::three_decimals, Rows::one_per_point);
BENCHMARK_CAPTURE(BM_point_rows, three_decimals_the_long_way, Way::long_way, Numbers::three_decimals,
                  Rows::one_per_point);
BENCHMARK_CAPTURE(BM_point_rows, exact_all, Way::writer, Numbers::exact, Rows::one_per_foot);
BENCHMARK_CAPTURE(BM_point_rows, exact_all_the_long_way, Way::long_way, Numbers::exact, Rows::one_per_foot);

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
