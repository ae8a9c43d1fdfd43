#include "solver.h"

#include "../geometry/geometry.h"

#include <cmath>

namespace {

// Estimates kept to notice an iteration that has started to repeat itself.
constexpr int remembered = 8;
// A repeating iteration whose tangent distance is this small has come to
// rest at the accuracy of the evaluation: take it as converged.
constexpr double rest_tolerance = 1e-6;

struct History {
    double l[remembered];
    int count = 0;

    void add(double value) { l[count++ % remembered] = value; }
    bool holds(double value) const
    {
        int n = count < remembered ? count : remembered;
        for (int i = 0; i < n; ++i)
            if (l[i] == value)
                return true;
        return false;
    }
};

enum class Walk { converged, refused };

// Corrects l until the subject point (x, y) lies on the normal; leaves the
// final estimate in l.
Walk iterate(const Question& q, double x, double y, double& l)
{
    History history;
    int passes = 0;
    while (std::fabs(henkan.x) > 1e-9) {
        if (passes++ == pass_limit)
            return Walk::refused;
        clothoid(q.a, l);
        if (cloth.t > q.pi / 2)
            return Walk::refused;
        wl_henkan(cloth.t, cloth.x, cloth.y, x, y);
        history.add(l);
        // Arc to the radial line through the subject point on the osculating circle.
        l = l + cloth.r * std::atan(henkan.x / (cloth.r - henkan.y));
        if (history.holds(l))
            return std::fabs(henkan.x) <= rest_tolerance ? Walk::converged : Walk::refused;
    }
    return Walk::converged;
}

}  // namespace

bool find_foot(const Question& q, double& l)
{
    // The point file is 1000 times finer than the unit of A.
    double x = henkan.x / 1000;
    double y = henkan.y * q.curve / 1000;
    l = x;
    if (iterate(q, x, y, l) == Walk::refused)
        return false;
    clothoid(q.a, l);
    lw_henkan(q.angle, q.bpx, q.bpy, cloth.x * 1000, cloth.y * q.curve * 1000);
    return std::isfinite(henkan.x) && std::isfinite(henkan.y) && std::isfinite(l);
}

int normal_foot(const Question& q, ResultFile& fp2)
{
    double l;
    if (!find_foot(q, l)) {
        result_message(fp2, Message::no_answer);
        return 1;
    }
    write_segment(fp2, henkan.y, henkan.x, q.sy, q.sx);
    write_station(fp2, true, henkan.y, henkan.x, q.zero, l);
    return result_close(fp2) ? 0 : 255;
}
