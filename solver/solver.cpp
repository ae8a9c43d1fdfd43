#include "solver/solver.h"

#include "geometry/clothoid_point.h"

#include <cmath>

namespace foot {

namespace {

// Estimates kept to notice an iteration that has started to repeat itself.
constexpr int remembered = 8;
// A repeating iteration whose tangent distance is this small has come to
// rest at the accuracy of the evaluation (its series jumps by up to 1e-8 L):
// take it as converged.
constexpr double rest_tolerance = 1e-6;

struct History {
    double l[remembered];
    int count = 0;

    void add(double value) { l[count++ % remembered] = value; }
    bool holds(double value) const
    {
        const int n = count < remembered ? count : remembered;
        for (int i = 0; i < n; ++i)
            if (l[i] == value)
                return true;
        return false;
    }
};

Foot refused(Reason reason, double l, int passes)
{
    return Foot{reason, 0, 0, l, passes, 0};
}

// One question's iteration between two evaluations of the clothoid: solve
// runs it with one clothoid point at a time, solve_many with several
// questions' points at once. Either way each question takes the same steps
// in the same order, so its foot has the same bits.
struct Solving {
    const Question* q;
    Henkan henkan;  // the subject point in the latest frame
    double x, y;    // the subject point in the unit of A, mirrored to +y
    double l;       // the estimate; the next point is wanted there
    Cloth cloth;
    History history;
    int passes;
    enum class Stage { iterating, last } stage;
};

// What a solving question asks for next.
struct Next {
    bool finished;  // foot holds the answer; else a point at s.l is wanted
    Foot foot;
};

constexpr Next wants_point{false, Foot{}};

Next finished(const Foot& foot)
{
    return Next{true, foot};
}

// Step 3's test before a pass: the first on the file-unit distance, later
// ones on the distance along the tangent found by the previous pass.
Next before_pass(Solving& s)
{
    if (std::fabs(s.henkan.x) > 1e-9) {
        if (s.passes == pass_limit)
            return finished(refused(Reason::no_rest, s.l, s.passes));
        ++s.passes;
        s.stage = Solving::Stage::iterating;
    } else {
        s.stage = Solving::Stage::last;
    }
    return wants_point;
}

Next begin(Solving& s, const Question& q, const Frame& main_tangent)
{
    // The subject point in the main tangent's frame, file units.
    s.q = &q;
    s.henkan = wl_henkan(main_tangent.turn, q.bpx, q.bpy, q.sx, q.sy);
    if (s.henkan.x < 0)
        return finished(Foot{Reason::behind, 0, 0, 0, 0, 0});
    if (s.henkan.x == 0)
        return finished(Foot{Reason::start_normal, q.bpx, q.bpy, 0, 0, s.henkan.y * q.curve / q.scale});
    // Step 1: to the unit of A (scale file units make one: 1000 in the point
    // file), mirrored when the curve bends to -y. Step 2: the first estimate.
    s.x = s.henkan.x / q.scale;
    s.y = s.henkan.y * q.curve / q.scale;
    s.l = s.x;
    s.cloth = Cloth{};
    s.history = History{};
    s.passes = 0;
    return before_pass(s);
}

// The clothoid point at s.l has come.
Next with_point(Solving& s, const ClothPoint& point, const Frame& main_tangent)
{
    const Question& q = *s.q;
    s.cloth = point.cloth;
    if (s.stage == Solving::Stage::iterating) {
        if (s.cloth.t > pi / 2)
            return finished(refused(s.passes == 1 ? Reason::first_past_right_angle
                                                  : Reason::later_past_right_angle,
                                    s.l, s.passes));
        s.henkan = wl_henkan(point.tangent, s.cloth.x, s.cloth.y, s.x, s.y);
        s.history.add(s.l);
        // Step 3.4, frozen order: the arc on the osculating circle to the
        // radial line through the subject point.
        s.l = s.l + s.cloth.r * std::atan(s.henkan.x / (s.cloth.r - s.henkan.y));
        if (s.history.holds(s.l)) {
            if (std::fabs(s.henkan.x) > rest_tolerance)
                return finished(refused(Reason::no_rest, s.l, s.passes));
            s.stage = Solving::Stage::last;
            return wants_point;
        }
        return before_pass(s);
    }
    // Steps 4 and 5: the foot afresh at the final estimate, back in the world.
    const Cloth& cloth = s.cloth;
    const Henkan foot = lw_henkan(main_tangent, q.bpx, q.bpy, cloth.x * q.scale,
                                  cloth.y * q.curve * q.scale);
    const bool finite = std::isfinite(foot.x) && std::isfinite(foot.y) && std::isfinite(s.l);
    const double across = wl_henkan(point.tangent, cloth.x, cloth.y, s.x, s.y).y;
    return finished(Foot{finite ? Reason::answer : Reason::not_finite, foot.x, foot.y, s.l, s.passes, across});
}

}  // namespace

Foot solve(const Question& q)
{
    return solve(q, frame(q.angle));
}

Foot solve(const Question& q, const Frame& main_tangent)
{
    Solving s;
    for (Next next = begin(s, q, main_tangent);;) {
        if (next.finished)
            return next.foot;
        next = with_point(s, clothoid_point(q.a, s.l, s.cloth), main_tangent);
    }
}

void solve_many(const Question* questions, int n, const Frame& main_tangent, Foot* feet)
{
    constexpr int lanes = max_side_by_side;
    Solving lane[lanes];
    int question_of[lanes];
    int busy = 0;
    int taken = 0;
    // Fill the free lanes; questions that end before their first point end here.
    const auto fill = [&] {
        while (busy < lanes && taken < n) {
            const int i = taken++;
            const Next next = begin(lane[busy], questions[i], main_tangent);
            if (next.finished) {
                feet[i] = next.foot;
                continue;
            }
            question_of[busy++] = i;
        }
    };
    fill();
    double a[lanes], l[lanes];
    const Cloth* previous[lanes];
    ClothPoint points[lanes];
    while (busy > 0) {
        for (int j = 0; j < busy; ++j) {
            a[j] = lane[j].q->a;
            l[j] = lane[j].l;
            previous[j] = &lane[j].cloth;
        }
        clothoid_points(a, l, previous, points, busy);
        // Lanes that finish take the last busy lane's place.
        for (int j = 0; j < busy;) {
            const Next next = with_point(lane[j], points[j], main_tangent);
            if (!next.finished) {
                ++j;
                continue;
            }
            feet[question_of[j]] = next.foot;
            --busy;
            if (j < busy) {
                lane[j] = lane[busy];
                question_of[j] = question_of[busy];
                points[j] = points[busy];
            }
        }
        fill();
    }
}

}  // namespace foot
