#include "geometry/clothoid_point.h"

#include <cmath>
#include <cstdint>

namespace foot {

namespace {

// The series' state between two terms.
struct SeriesState {
    double x, y, z;
    int passes;
};

SeriesState series_start(double t)
{
    const double y = t / 3;
    return SeriesState{1, y, -y, 0};
}

// Whether another term is due: the last one was larger than 1e-8 and finite.
// Past tau ~ 707 a term overflows; the finite test ends the loop there.
[[gnu::always_inline]] inline bool series_goes_on(const SeriesState& s)
{
    return std::fabs(s.z) > 1e-8 && std::isfinite(s.z);
}

// Frozen order: the next term is (2k+1)*t*z / (2k+3) / (k+1), two divisions
// in that order; joining them changes last bits of X and Y. Even terms go to
// X, odd ones to Y, the sign turning after each pair.
[[gnu::always_inline]] inline void series_term(SeriesState& s, double t, std::int16_t k, int sw)
{
    s.z = static_cast<double>(2 * k + 1) * t * s.z / static_cast<double>(2 * k + 3)
          / static_cast<double>(k + 1);
    if (sw == 0) {
        s.x = s.x + s.z;
    } else {
        s.y = s.y + s.z;
        s.z = -s.z;
    }
    ++s.passes;
}

// The steps of clothoid_point before and after its series.
struct Angle {
    double r, t;
};

// Frozen order: r = a*a/l, t = l/2/r; each regrouping (a/l*a, l*l/(2*a*a))
// changes last bits.
Angle angle_of(double a, double l)
{
    const double r = a * a / l;
    const double t = l / 2 / r;
    return Angle{r, t};
}

bool degenerate(double a, double l)
{
    return a == 0 || l == 0;
}

ClothPoint degenerate_point(const Cloth& previous)
{
    return ClothPoint{Cloth{0, 0, 0, 0, 0, 0, previous.xm, previous.dr}, Turn{1, 0}};
}

// Frozen order: X = a*ul*x (not a*(ul*x)), xm = x - (a/ul)*sin t,
// dr = (cos t - 1)*(a/ul) + y.
ClothPoint finish_point(double a, double l, const Angle& angle, double sx, double sy)
{
    const double t = angle.t;
    const double ul = std::sqrt(2 * std::fabs(t));  // L/A
    const double x = a * ul * sx;
    const double y = a * ul * sy;
    const double sin_t = std::sin(t);
    const double cos_t = std::cos(t);
    const double xm = x - (a / ul) * sin_t;
    const double dr = (cos_t - 1) * (a / ul) + y;
    return ClothPoint{Cloth{a, l, angle.r, t, x, y, xm, dr}, Turn{cos_t, sin_t}};
}

}  // namespace

Series clothoid_series(double t)
{
    SeriesState s = series_start(t);
    std::int16_t k = 1;
    int sw = 0;
    while (series_goes_on(s)) {
        series_term(s, t, k, sw);
        sw = 1 - sw;
        k = static_cast<std::int16_t>(k + 1);
    }
    return Series{s.x, s.y, s.passes};
}

ClothPoint clothoid_point(double a, double l, const Cloth& previous)
{
    if (degenerate(a, l))
        return degenerate_point(previous);
    const Angle angle = angle_of(a, l);
    const Series series = clothoid_series(angle.t);
    return finish_point(a, l, angle, series.x, series.y);
}

void clothoid_points(const double* a, const double* l, const Cloth* const* previous, ClothPoint* out,
                     int n)
{
    // The series still going, packed at the front: a lane that stops takes
    // the last one's place, so that each round's divisions are all of use.
    Angle angle[max_side_by_side];
    double x[max_side_by_side], y[max_side_by_side];
    double go_x[max_side_by_side], go_y[max_side_by_side], go_z[max_side_by_side], go_t[max_side_by_side];
    int lane_of[max_side_by_side];
    int going = 0;
    for (int i = 0; i < n; ++i) {
        if (degenerate(a[i], l[i]))
            continue;
        angle[i] = angle_of(a[i], l[i]);
        const SeriesState s = series_start(angle[i].t);
        x[i] = s.x;
        y[i] = s.y;
        if (!series_goes_on(s))
            continue;
        go_x[going] = s.x;
        go_y[going] = s.y;
        go_z[going] = s.z;
        go_t[going] = angle[i].t;
        lane_of[going++] = i;
    }
    // Every series started together, so the k-th term of each is due in the
    // same round, with the same k and the same side. The term's operations
    // are series_term's, in its order.
    std::int16_t k = 1;
    int sw = 0;
    while (going > 0) {
        const double c1 = static_cast<double>(2 * k + 1);
        const double c2 = static_cast<double>(2 * k + 3);
        const double c3 = static_cast<double>(k + 1);
        for (int j = 0; j < going; ++j) {
            const double term = c1 * go_t[j] * go_z[j] / c2 / c3;
            if (sw == 0) {
                go_x[j] = go_x[j] + term;
                go_z[j] = term;
            } else {
                go_y[j] = go_y[j] + term;
                go_z[j] = -term;
            }
        }
        for (int j = 0; j < going;) {
            if (std::fabs(go_z[j]) > 1e-8 && std::isfinite(go_z[j])) {
                ++j;
                continue;
            }
            x[lane_of[j]] = go_x[j];
            y[lane_of[j]] = go_y[j];
            --going;
            go_x[j] = go_x[going];
            go_y[j] = go_y[going];
            go_z[j] = go_z[going];
            go_t[j] = go_t[going];
            lane_of[j] = lane_of[going];
        }
        sw = 1 - sw;
        k = static_cast<std::int16_t>(k + 1);
    }
    for (int i = 0; i < n; ++i)
        out[i] = degenerate(a[i], l[i]) ? degenerate_point(*previous[i])
                                        : finish_point(a[i], l[i], angle[i], x[i], y[i]);
}

Cloth clothoid(double a, double l, const Cloth& previous)
{
    return clothoid_point(a, l, previous).cloth;
}

}  // namespace foot
