// The filtered verdict against the frozen iteration on many random points
// (ten million unless told): every row, as --stations writes it with three
// decimals and with --exact --all, byte for byte the same both ways; and the
// share the filter decides, and what each way costs. Run by hand:
//     build/bench/verdict_check [COUNT [SEED]]
// Status 1 on the first row that differs.
#include "alignment/place.h"
#include "geometry/geometry.h"
#include "runs/writer.h"
#include "tests/questions.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace foot;

using foot::generated::Uniform;

struct Point {
    double sx, sy;
    char y[32], x[32];
};

}  // namespace

int main(int argc, char** argv)
{
    const long long count = argc > 1 ? std::atoll(argv[1]) : 10000000;
    Uniform uniform(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2027);
    RowStyle three;
    RowStyle exact;
    exact.numbers = Numbers::exact;
    exact.rows = Rows::one_per_foot;
    const RowWriter writers[] = {RowWriter(three, Table::clothoid_feet), RowWriter(exact, Table::clothoid_feet)};

    constexpr int per_curve = 10000;
    long long done = 0, decided = 0, near = 0, near_decided = 0;
    double seconds[2] = {0, 0};
    std::vector<ElementFoot> feet;
    std::vector<Point> points(per_curve);
    std::vector<Placed> placed[2] = {std::vector<Placed>(per_curve), std::vector<Placed>(per_curve)};
    while (done < count) {
        // A clothoid of parameter 0.5 to 50,000, either way, along any tangent.
        const double a = std::exp(uniform(std::log(0.5), std::log(5e4)));
        const Question base{.a = a, .curve = uniform(0, 1) < 0.5 ? 1.0 : -1.0, .angle = uniform(-pi, pi),
                            .bpx = uniform(-1e6, 1e6), .bpy = uniform(-1e6, 1e6), .sx = 0, .sy = 0};
        const Clothoid c = make_clothoid(base);
        const int n = static_cast<int>(std::min<long long>(per_curve, count - done));
        // Half within half a radius of the curve, half over [-1, 4] A x [-3, 3] A.
        for (int i = 0; i < n; ++i) {
            double x, y;
            if (i % 2 == 0) {
                const ElementPlace e = element_place(c.element, uniform(0, 1) * c.lr);
                const double d = uniform(-0.5, 0.5) * std::fmin(1 / e.curvature, 2 * a);
                x = e.dx - d * e.sin_t;
                y = e.dy + d * e.cos_t;
            } else {
                x = uniform(-1, 4) * a;
                y = uniform(-3, 3) * a;
            }
            const Henkan w = lw_henkan(base.angle, base.bpx, base.bpy, x * base.scale, y * base.curve * base.scale);
            points[i].sx = w.x;
            points[i].sy = w.y;
            std::snprintf(points[i].y, sizeof points[i].y, "%.17g", w.y);
            std::snprintf(points[i].x, sizeof points[i].x, "%.17g", w.x);
        }
        for (int way = 0; way < 2; ++way) {
            const Verdict verdict = way == 0 ? Verdict::filtered : Verdict::frozen;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i)
                placed[way][i] = place(c, points[i].sx, points[i].sy, feet, verdict);
            seconds[way] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        for (int i = 0; i < n; ++i) {
            for (const RowWriter& writer : writers) {
                std::string rows[2];
                for (int way = 0; way < 2; ++way)
                    writer.add(rows[way], PointRecord{"P", points[i].y, points[i].x, placed[way][i], 0, FrameKind::math});
                if (rows[0] != rows[1]) {
                    std::printf("A %.17g point %.17g %.17g: the rows differ\nfiltered: %sfrozen:   %s", a,
                                points[i].sx, points[i].sy, rows[0].c_str(), rows[1].c_str());
                    return 1;
                }
            }
            const bool by_filter = !placed[0][i].iterated;
            decided += by_filter;
            if (i % 2 == 0 && a >= 10 && a <= 1000) {
                ++near;
                near_decided += by_filter;
            }
        }
        done += n;
    }
    std::printf("%lld points, every row the same both ways\n", done);
    std::printf("decided without the frozen iteration: %.2f %% of all, %.2f %% of those within half a radius "
                "on A from 10 to 1000\n",
                100.0 * static_cast<double>(decided) / static_cast<double>(done),
                near > 0 ? 100.0 * static_cast<double>(near_decided) / static_cast<double>(near) : 0.0);
    std::printf("placing: %.0f ns a point filtered, %.0f ns frozen\n", 1e9 * seconds[0] / static_cast<double>(done),
                1e9 * seconds[1] / static_cast<double>(done));
    return 0;
}
