// The stations run against a long alignment, in-process: a 500 km road of
// 10,000 elements (bench/road.h) read from LandXML and a million points
// within 50 m of it placed and written, on one thread and on every core;
// the same road with a profile of 1,000 vertical curves and the points with
// their heights, with --heights and without it in turn (BM_heights_cost);
// and the candidates of those points alone, from the R-tree and the grid.
// Run by hand: build/bench/alignment_bench
//
// For bench/ceiling, which runs the real executable:
//   alignment_bench --write-road DIR [N]      DIR/road.xml, DIR/points.txt (N points)
//   alignment_bench --write-clothoid DIR [N]  DIR/worked.txt, DIR/near.txt (N points)
//   alignment_bench --write-road-of KIND DIR [N]  the road with every transition
//                                  of KIND (its row word), or "every" kind in turn,
//                                  or "profile": the road's clothoids with a profile of
//                                  1,000 vertical curves and heights on the points
#include "alignment/alignment_feet.h"
#include "alignment/box_index.h"
#include "alignment/element.h"
#include "alignment/landxml.h"
#include "bench/road.h"
#include "geometry/geometry.h"
#include "runs/alignment_run.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace foot;

constexpr long long bench_points = 1000000;

bool write_text(const std::filesystem::path& name, const std::string& text)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The road, or (every_kind) the same road with its transitions cycling
// through every kind, as NAME.xml and the points along it as NAME-points.txt
// (points.txt for the road).
bool write_road(const std::filesystem::path& dir, long long n, bool every_kind = false)
{
    const Alignment a = road::make_road(2024, every_kind);
    if (!write_text(dir / (every_kind ? "kinds.xml" : "road.xml"), road::road_landxml(a)))
        return false;
    std::FILE* f = std::fopen((dir / (every_kind ? "kinds-points.txt" : "points.txt")).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = road::write_points(f, a, n);
    return std::fclose(f) == 0 && ok;
}

// The worked example's clothoid (A = 100, millimetres, from (1000, 2000)
// towards +x) and points within half a radius of it, at most 200 m off.
bool write_clothoid(const std::filesystem::path& dir, long long n)
{
    if (!write_text(dir / "worked.txt", "CLOTHOID-DATA\r\nhp1 1000.0 2000.0\r\nhp2 1000.0 12000.0\r\n"))
        return false;
    std::FILE* f = std::fopen((dir / "near.txt").c_str(), "wb");
    if (f == nullptr)
        return false;
    road::Random random{12};
    bool ok = true;
    for (long long i = 0; i < n && ok; ++i) {
        const Cloth p = clothoid(100, random.uniform(1, 170), Cloth{});
        const double d = random.uniform(-0.5, 0.5) * std::fmin(p.r, 200);
        ok = std::fprintf(f, "P%lld,%.3f,%.3f\n", i + 1, (p.y + d * std::cos(p.t)) * 1000 + 1000,
                          (p.x - d * std::sin(p.t)) * 1000 + 2000)
            > 0;
    }
    return std::fclose(f) == 0 && ok;
}

struct Files {
    std::filesystem::path dir, road, points, one, kinds, kinds_points;
};

bool files_made = false;

const Files& files()
{
    static const Files f = [] {
        Files f;
        f.dir = std::filesystem::temp_directory_path() / ("alignment-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(f.dir);
        f.road = f.dir / "road.xml";
        f.points = f.dir / "points.txt";
        f.one = f.dir / "one.txt";
        f.kinds = f.dir / "kinds.xml";
        f.kinds_points = f.dir / "kinds-points.txt";
        if (!write_road(f.dir, bench_points) || !write_road(f.dir, bench_points, true)
            || !write_text(f.one, "P1,1250000,2680000\n")) {
            std::fprintf(stderr, "alignment_bench: cannot write the road in %s\n", f.dir.c_str());
            std::exit(1);
        }
        files_made = true;
        return f;
    }();
    return f;
}

int run_once(const std::filesystem::path& subjects, int jobs, double max_offset, bool every_kind = false)
{
    const Files& f = files();
    const std::string road = (every_kind ? f.kinds : f.road).string(), points = subjects.string();
    AlignmentRunOptions o;
    o.alignment_file = FileName{road.c_str()};
    o.subjects = FileName{points.c_str()};
    o.max_offset = max_offset;
    o.jobs = jobs;
    std::FILE* out = std::fopen("/dev/null", "wb");
    const int status = alignment_run(o, stdin, out, stderr);
    std::fclose(out);
    return status;
}

// range(0): jobs, 0 for every core; range(1): --max-offset (1000 the default).
void BM_alignment_run(benchmark::State& state)
{
    const int jobs = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                         : static_cast<int>(state.range(0));
    const double max_offset = static_cast<double>(state.range(1));
    const std::filesystem::path points = files().points;
    for (auto _ : state)
        if (run_once(points, jobs, max_offset) != 0)
            state.SkipWithError("the run failed");
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bench_points), benchmark::Counter::kIsRate);
    state.counters["jobs"] = jobs;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
// The same road with its transitions cycling through every kind, one core
// and every core, beside BM_alignment_run's all-clothoid road.
void BM_alignment_run_every_kind(benchmark::State& state)
{
    const int jobs = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                         : static_cast<int>(state.range(0));
    const std::filesystem::path points = files().kinds_points;
    for (auto _ : state)
        if (run_once(points, jobs, 1000, true) != 0)
            state.SkipWithError("the run failed");
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bench_points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_alignment_run_every_kind)->ArgNames({"jobs"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_alignment_run)
    ->ArgNames({"jobs", "max_offset"})
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Args({1, 100})
    ->Args({0, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What a run costs before its first point: the file read, the tree built,
// one point placed.
void BM_alignment_one_point(benchmark::State& state)
{
    const std::filesystem::path one = files().one;
    for (auto _ : state)
        if (run_once(one, 1, 1000) != 0)
            state.SkipWithError("the run failed");
}
BENCHMARK(BM_alignment_one_point)->Unit(benchmark::kMillisecond)->UseRealTime();

// The road with its profile of 1,000 vertical curves and the points with
// their heights, in DIR/profile/, made on first use.
struct ProfileFiles {
    std::string road, points;
};

bool write_alignment(const std::filesystem::path& dir, const Alignment& a, long long n, bool profile);

const ProfileFiles& profile_files()
{
    static const ProfileFiles f = [] {
        const std::filesystem::path dir = files().dir / "profile";
        std::filesystem::create_directories(dir);
        if (!write_alignment(dir, road::make_road(2024), bench_points, true)) {
            std::fprintf(stderr, "alignment_bench: cannot write the road with its profile in %s\n", dir.c_str());
            std::exit(1);
        }
        return ProfileFiles{(dir / "road.xml").string(), (dir / "points.txt").string()};
    }();
    return f;
}

// One run on the profiled road, the points within 50 m, with --heights or
// without; its wall time in seconds.
double heights_run_once(bool heights)
{
    const ProfileFiles& f = profile_files();
    AlignmentRunOptions o;
    o.alignment_file = FileName{f.road.c_str()};
    o.subjects = FileName{f.points.c_str()};
    o.max_offset = 50;
    o.jobs = 1;
    o.heights = heights;
    if (!parse_columns("name,y,x,z", o.reading.layout).empty())
        return -1;
    std::FILE* out = std::fopen("/dev/null", "wb");
    const auto t0 = std::chrono::steady_clock::now();
    const int status = alignment_run(o, stdin, out, stderr);
    const auto t1 = std::chrono::steady_clock::now();
    std::fclose(out);
    return status == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// What --heights costs a point: each iteration the run without it and the
// run with it, in turn (the machine's speed drifts: alternate runs see the
// same); the medians of both, in ns a point, and the median of the pairs'
// ratios.
void BM_heights_cost(benchmark::State& state)
{
    std::vector<double> plain, heights, ratios;
    for (auto _ : state) {
        const double a = heights_run_once(false), b = heights_run_once(true);
        if (a <= 0 || b <= 0) {
            state.SkipWithError("the run failed");
            return;
        }
        plain.push_back(a);
        heights.push_back(b);
        ratios.push_back(b / a);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double per_point = 1e9 / static_cast<double>(bench_points);
    state.counters["plain_ns/point"] = median(plain) * per_point;
    state.counters["heights_ns/point"] = median(heights) * per_point;
    state.counters["ratio_of_medians"] = median(heights) / median(plain);
    state.counters["median_ratio"] = median(ratios);
}
BENCHMARK(BM_heights_cost)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// The LandXML reader alone on the road.
void BM_read_road(benchmark::State& state)
{
    const std::string road = files().road.string();
    for (auto _ : state) {
        const LandXmlRead r = read_landxml(FileName{road.c_str()}, std::nullopt);
        if (!r.error.empty() || r.model.alignments.size() != 1)
            state.SkipWithError("the road did not read");
        benchmark::DoNotOptimize(r.model.alignments.data());
    }
}
BENCHMARK(BM_read_road)->Unit(benchmark::kMillisecond)->UseRealTime();

// The candidates of a point alone, as the run asks them: the elements whose
// foot boxes hold it, ascending, each once. The road's foot boxes for
// --max-offset D (range 1) in the R-tree, its answer sorted and made unique
// (range 0 = 0), or in the grid (1; its side range 2 in metres, 0 its own,
// with its size in MB); the million points of BM_alignment_run in the
// file's order, at random along the road, or (range 3 = 1) in order along
// it. s/point is the time of one point's candidates.
struct Candidates {
    std::vector<Box> boxes;
    std::vector<std::size_t> places;
    std::vector<GroundPoint> points, along;
};

Candidates make_candidates(double reach)
{
    Candidates c;
    const std::string road = files().road.string();
    const LandXmlRead r = read_landxml(FileName{road.c_str()}, std::nullopt);
    if (!r.error.empty() || r.model.alignments.size() != 1) {
        std::fprintf(stderr, "alignment_bench: the road did not read\n");
        std::exit(1);
    }
    // As the run makes them.
    const PreparedAlignment prepared = prepare_alignment(r.model.alignments.front(), 1e-4);
    for (std::size_t i = 0; i < r.model.alignments.front().elements.size(); ++i) {
        foot_boxes(prepared, i, reach, c.boxes);
        c.places.resize(c.boxes.size(), i);
    }
    std::FILE* f = std::fopen(files().points.c_str(), "rb");
    long long n;
    double y, x;
    while (f != nullptr && std::fscanf(f, "P%lld,%lf,%lf\n", &n, &y, &x) == 3)
        c.points.push_back(GroundPoint{y, x});
    if (f != nullptr)
        std::fclose(f);
    // Along the road: by the first element whose boxes hold the point.
    const BoxTree tree(c.boxes, c.places);
    std::vector<std::pair<std::size_t, std::size_t>> first;
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        found.clear();
        tree.holding(c.points[i], found);
        first.emplace_back(found.empty() ? 0 : *std::min_element(found.begin(), found.end()), i);
    }
    std::sort(first.begin(), first.end());
    for (const auto& [element, i] : first)
        c.along.push_back(c.points[i]);
    return c;
}

const Candidates& candidates(long long reach)
{
    static const Candidates near = make_candidates(50);
    static const Candidates wide = make_candidates(1000);
    return reach == 50 ? near : wide;
}

void BM_candidates(benchmark::State& state)
{
    const Candidates& c = candidates(state.range(1));
    const std::vector<GroundPoint>& points = state.range(3) == 1 ? c.along : c.points;
    std::optional<BoxTree> tree;
    std::optional<BoxGrid> grid;
    if (state.range(0) == 0) {
        tree.emplace(c.boxes, c.places);
    } else {
        grid = BoxGrid::make(c.boxes, c.places, static_cast<double>(state.range(2)));
        if (!grid) {
            state.SkipWithError("no grid");
            return;
        }
        state.counters["side"] = grid->side();
        state.counters["cells"] = static_cast<double>(grid->cells());
        state.counters["blocks"] = static_cast<double>(grid->blocks());
        state.counters["entries"] = static_cast<double>(grid->entries());
        state.counters["MB"] = static_cast<double>(grid->bytes()) / 1e6;
    }
    std::vector<std::size_t> near;
    std::size_t total = 0;
    for (auto _ : state) {
        for (const GroundPoint p : points) {
            near.clear();
            if (tree) {
                tree->holding(p, near);
                std::sort(near.begin(), near.end());
                near.erase(std::unique(near.begin(), near.end()), near.end());
            } else {
                grid->holding(p, near);
            }
            total += near.size();
            benchmark::DoNotOptimize(near.data());
        }
    }
    const double queries = static_cast<double>(state.iterations()) * static_cast<double>(points.size());
    state.counters["s/point"] = benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["candidates"] = static_cast<double>(total) / queries;
}
BENCHMARK(BM_candidates)
    ->ArgNames({"grid", "max_offset", "side", "along"})
    ->ArgsProduct({{0, 1}, {1000, 50}, {0}, {0, 1}})
    // Other sides beside the grid's own (about 310 m and 170 m).
    ->Args({1, 1000, 500, 0})
    ->Args({1, 1000, 1000, 0})
    ->Args({1, 50, 400, 0})
    ->Unit(benchmark::kMillisecond);

// One point 3 m beside a clothoid of a full turn, the most the reader takes,
// on its first metre (range 1 = 0) or its last (range 1 = 1), within a
// reach of 5 or 50 (range 2): a realistic
// one, S(4 pi 100, 100), and the longest, S(1e15, 1e15 / (4 pi)). The
// search's pieces and the knots of the turning integral are prepared once,
// so both cost the same.
void BM_spiral_point(benchmark::State& state)
{
    const double length = state.range(0) == 0 ? 4 * pi * 100 * (1 - 1e-6) : 1e15;
    const double radius = state.range(0) == 0 ? 100 : 1e15 / (4 * pi) * (1 + 1e-6);
    Alignment a;
    a.name = "S";
    Element e;
    e.number = 1;
    e.kind = ElementKind::clothoid;
    e.direction = 0.5 * pi;
    e.length = length;
    e.k1 = -1 / radius;
    a.elements = {e};
    finish_stations(a);
    const PreparedAlignment prepared = prepare_alignment(a);
    const double s = state.range(1) == 0 ? 0.5 : length - 0.5;
    const ElementPlace c = element_place(e, s);
    const GroundPoint p{c.dy + 3 * c.cos_t, c.dx - 3 * c.sin_t};
    const std::size_t only[] = {0};
    FeetBuffers buffers;
    AlignmentFeet out;
    for (auto _ : state) {
        alignment_feet(prepared, p, static_cast<double>(state.range(2)), only, buffers, out);
        if (out.feet.empty())
            state.SkipWithError("no foot");
        benchmark::DoNotOptimize(out.feet.data());
    }
}
BENCHMARK(BM_spiral_point)->ArgsProduct({{0, 1}, {0, 1}, {5, 50}});

// The road with every transition of the kind named by its row word
// (clothoid, bloss, ...), as DIR/road.xml and DIR/points.txt.
// An alignment as DIR/road.xml and n points along it as DIR/points.txt.
// With a profile: 1,000 vertical curves, and each point's height.
bool write_alignment(const std::filesystem::path& dir, const Alignment& a, long long n, bool profile)
{
    if (!write_text(dir / "road.xml", road::road_landxml(a, profile ? road::road_profile(a, 1000) : std::string())))
        return false;
    std::FILE* f = std::fopen((dir / "points.txt").c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = road::write_points(f, a, n, 7, profile);
    return std::fclose(f) == 0 && ok;
}

// The road with every transition of one kind, by its word, or ("every")
// cycling through every kind.
bool write_road_of(const std::filesystem::path& dir, const char* word, long long n)
{
    if (std::strcmp(word, "every") == 0)
        return write_alignment(dir, road::make_road(2024, true), n, false);
    if (std::strcmp(word, "profile") == 0)
        return write_alignment(dir, road::make_road(2024), n, true);
    for (const ElementKind kind : foot::all_kinds)
        if (std::strcmp(foot::describe(kind).word, word) == 0 && foot::describe(kind).law != nullptr)
            return write_alignment(dir, road::make_road(2024, false, kind), n, false);
    std::fprintf(stderr, "no transition kind %s\n", word);
    return false;
}

// --write-road DIR [N], --write-clothoid DIR [N], --write-road-of KIND DIR [N].
int write_mode(int argc, char** argv)
{
    const bool of = std::strcmp(argv[1], "--write-road-of") == 0;
    const int first = of ? 3 : 2;
    if (argc < first + 1 || argc > first + 2) {
        std::fprintf(stderr, "usage: %s --write-road|--write-clothoid DIR [N] | --write-road-of KIND DIR [N]\n",
                     argv[0]);
        return 2;
    }
    const long long n = argc == first + 2 ? std::atoll(argv[first + 1]) : 4000000;
    const bool ok = of                                       ? write_road_of(argv[3], argv[2], n)
        : std::strcmp(argv[1], "--write-road") == 0 ? write_road(argv[2], n)
                                                    : write_clothoid(argv[2], n);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write in %s\n", argv[0], argv[first]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2
        && (std::strcmp(argv[1], "--write-road") == 0 || std::strcmp(argv[1], "--write-clothoid") == 0
            || std::strcmp(argv[1], "--write-road-of") == 0))
        return write_mode(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (files_made)
        std::filesystem::remove_all(files().dir, ignored);
    return 0;
}
