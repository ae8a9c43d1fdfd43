/*
 * Checks an element's start, length, end curvatures and turning against fixed limits in that
 * order, returning the first failure as a phrase about the element, or nullopt when all hold.
 */
#include "alignment/bounds.h"

#include "alignment/element.h"
#include "alignment/kinds.h"

#include <cmath>
#include <cstdio>

namespace foot {

namespace {

std::string figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

// Counts turning without sign, so bends to opposite sides add up instead of cancelling.
double element_turn(const Element& e)
{
    const double length = e.length;
    switch (describe(e.kind).role) {
    case KindRole::line:
        return 0;
    case KindRole::arc:
        return std::fabs(e.k0) * length;
    case KindRole::transition: {
        const double a0 = std::fabs(e.k0), a1 = std::fabs(e.k1);
        // Every law turns by (k0 + k1) L / 2 (alignment/kinds.h).
        if (!(e.k0 * e.k1 < 0))
            return 0.5 * (a0 + a1) * length;
        // Through the inflection: the two sides' turns, k^2 / (2 |c|) each
        // for a clothoid, from the closed form of the turning for another law.
        const KindLaw& law = *describe(e.kind).law;
        if (!law.linear) {
            const double at = element_inflection(e);
            const double to = law_turning(law, e.k0, e.k1, length, at);
            return std::fabs(to) + std::fabs(law_turning(law, e.k0, e.k1, length, length) - to);
        }
        // Opposite signs keep c above zero. With k0 = -0.01, k1 = 0.02 and length 30, c is 0.001
        // and the turn 0.05 + 0.2 = 0.25 rad, where the net turn is only 0.15.
        const double c = std::fabs(e.k1 - e.k0) / length;
        return 0.5 * (a0 * a0 + a1 * a1) / c;
    }
    }
    return 0;
}

std::optional<std::string> element_bounds(const Element& e)
{
    // The limits are written as negated comparisons so that a NaN fails them too.
    if (!(std::fabs(e.start.y) <= max_extent && std::fabs(e.start.x) <= max_extent))
        return "its Start lies farther than " + figure(max_extent) + " from the origin";
    if (!(e.length <= max_extent))
        return "its length " + figure(e.length) + " is more than " + figure(max_extent);
    // Zero curvature is straight: it has no radius to test or divide by.
    for (const double k : {e.k0, e.k1})
        if (k != 0 && !(1 / std::fabs(k) >= min_radius))
            return "its radius " + figure(1 / std::fabs(k)) + " is below " + figure(min_radius)
                 + ", the tightest this tool takes";
    const double turn = element_turn(e);
    // The slack lets a full circle pass despite rounding.
    if (!(turn <= max_turn * (1 + turn_share)))
        return "its tangent turns by " + figure(turn) + " rad, more than a full circle";
    return std::nullopt;
}

}  // namespace foot
