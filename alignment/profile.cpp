#include "alignment/profile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

namespace foot {

namespace {

// The ends of curves that meet are computed here from the file's rounded
// decimals: they round apart by a few units of the stations' last place
// (within this many units of the sum of the stations and lengths involved),
// and a curve that fills its room by a radius written to a few decimals
// misses its neighbour by the rounding of that radius. Within
// vertical_rounding, or within those units, they meet.
constexpr double meeting_units = 4;

double meeting_tolerance(double a, double b, double lengths)
{
    return std::fmax(vertical_rounding, meeting_units * DBL_EPSILON * (std::fabs(a) + std::fabs(b) + lengths));
}

std::string figure(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// Two figures that are to be told apart: more digits where twelve read alike.
std::pair<std::string, std::string> figures(double a, double b)
{
    if (figure(a) != figure(b))
        return {figure(a), figure(b)};
    char ta[40], tb[40];
    std::snprintf(ta, sizeof ta, "%.17g", a);
    std::snprintf(tb, sizeof tb, "%.17g", b);
    return {ta, tb};
}

std::string numbered(const char* noun, std::size_t index)
{
    return std::string(noun) + " " + std::to_string(index + 1);
}

using Chain = std::vector<VerticalElement>;
using Built = std::variant<Chain, ProfileRefusal>;

// The first point that can't be: not finite, not past the one before, or
// too close to it for the grade between them to be a number.
std::optional<ProfileRefusal> check_points(const std::vector<Pvi>& points, const char* noun)
{
    if (points.size() < 2)
        return ProfileRefusal{0, std::string("a profile needs two ") + noun + "s or more, it has " +
                                     std::to_string(points.size())};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Pvi& p = points[i];
        if (!std::isfinite(p.station))
            return ProfileRefusal{i, "its station " + figure(p.station) + " isn't a finite number"};
        if (!std::isfinite(p.z))
            return ProfileRefusal{i, "its height " + figure(p.z) + " isn't a finite number"};
        if (i == 0)
            continue;
        const Pvi& before = points[i - 1];
        const double run = p.station - before.station;
        if (run == 0)
            return ProfileRefusal{i, "its station is " + numbered(noun, i - 1) + "'s: stations must ascend"};
        if (run < 0)
            return ProfileRefusal{i, "its station is " + figure(-run) + " before " + numbered(noun, i - 1) +
                                         "'s: stations must ascend"};
        if (!std::isfinite((p.z - before.z) / run))
            return ProfileRefusal{i, "the grade from " + numbered(noun, i - 1) + " is too steep to be a number"};
    }
    return std::nullopt;
}

double grade_between(const Pvi& a, const Pvi& b)
{
    return (b.z - a.z) / (b.station - a.station);
}

// The grade from `from` to `to` on the line through PVIs a and b, each end's
// height from the PVI nearer it.
VerticalElement grade_element(double from, double to, const Pvi& a, const Pvi& b)
{
    const double g = grade_between(a, b);
    VerticalElement e;
    e.start = from;
    e.end = to;
    e.z_start = a.z + g * (from - a.station);
    e.z_end = b.z + g * (to - b.station);
    e.grade_start = e.grade_end = g;
    return e;
}

// A curve planned about its PVI before it is placed in the chain.
struct Plan {
    Chain elements;      // ascending, at their own stations
    std::string what;    // "its length 300", for a why about its room
};

// No curve to place: the grades in and out are one. What the file writes
// of the curve must still fit between its neighbours: back and on of it.
struct Corner {
    double back = 0, on = 0;
    std::string what;
};

using Planned = std::variant<Plan, Corner, std::string>;

std::optional<std::string> bad_number(const std::optional<double>& v, const char* name)
{
    if (v && !(std::isfinite(*v) && *v > 0))
        return std::string("its ") + name + " " + figure(*v) + " isn't a finite number above zero";
    return std::nullopt;
}

VerticalElement parabola_piece(double start, double end, double z_start, double z_end, double g_start,
                               double g_end, double radius, int pvi)
{
    VerticalElement e;
    e.kind = VerticalKind::parabola;
    e.start = start, e.end = end;
    e.z_start = z_start, e.z_end = z_end;
    e.grade_start = g_start, e.grade_end = g_end;
    e.radius = radius;
    e.pvi = pvi;
    return e;
}

Planned parabola(const Pvi& p, double g0, double g1, int pvi)
{
    if (!p.length)
        return std::string("its parabola has no length");
    if (*p.length == 0)
        return Corner{};  // a PVI without its curve
    if (const auto why = bad_number(p.length, "length"))
        return *why;
    if (g1 == g0)
        return Corner{0.5 * *p.length, 0.5 * *p.length, "its length " + figure(*p.length)};
    const double L = *p.length, half = 0.5 * L;
    return Plan{{parabola_piece(p.station - half, p.station + half, p.z - g0 * half, p.z + g1 * half, g0, g1,
                                L / (g1 - g0), pvi)},
                "its length " + figure(L)};
}

// Two halves with the grade at the PVI that makes both meet there: the
// height at S is Z + (g1 - g0) Lin Lout / (2 (Lin + Lout)).
Planned unsymmetric(const Pvi& p, double g0, double g1, int pvi)
{
    if (!p.length_in)
        return std::string("its unsymmetric parabola has no length in");
    if (!p.length_out)
        return std::string("its unsymmetric parabola has no length out");
    if (*p.length_in == 0 && *p.length_out == 0)
        return Corner{};  // a PVI without its curve
    if (const auto why = bad_number(p.length_in, "length in"))
        return *why;
    if (const auto why = bad_number(p.length_out, "length out"))
        return *why;
    if (g1 == g0)
        return Corner{*p.length_in, *p.length_out,
                      "its length " + figure(*p.length_in + *p.length_out) + " (" + figure(*p.length_in) + " in, "
                          + figure(*p.length_out) + " out)"};
    const double in = *p.length_in, out = *p.length_out, both = in + out, dg = g1 - g0;
    const double rise_in = dg * (out / both), rise_out = dg * (in / both);
    const double g_mid = g0 + rise_in;
    const double z_mid = p.z + 0.5 * rise_in * in;
    return Plan{{parabola_piece(p.station - in, p.station, p.z - g0 * in, z_mid, g0, g_mid, in / rise_in, pvi),
                 parabola_piece(p.station, p.station + out, z_mid, p.z + g1 * out, g_mid, g1, out / rise_out, pvi)},
                "its length " + figure(both) + " (" + figure(in) + " in, " + figure(out) + " out)"};
}

Planned circle_of(const Pvi& p, double g0, double g1, int pvi);

// The circle tangent to both grades: T along each grade from the PVI, the
// centre R from the PVC across the grade in, on the concave side.
Planned circle(const Pvi& p, double g0, double g1, int pvi)
{
    if (!p.length && !p.radius)
        return std::string("its circle has neither a length nor a radius");
    // A length of 0 is none; a radius of 0 beside it, or one past
    // straight_radius (INF), no curve: a PVI without its curve.
    if (p.length && *p.length == 0 && (!p.radius || *p.radius == 0 || !(*p.radius < vertical_straight)))
        return Corner{};
    if (p.radius && !(*p.radius < vertical_straight) && !std::isnan(*p.radius))
        return Corner{};
    Pvi q = p;
    if (q.length && *q.length == 0)
        q.length.reset();
    return circle_of(q, g0, g1, pvi);
}

Planned circle_of(const Pvi& p, double g0, double g1, int pvi)
{
    if (const auto why = bad_number(p.radius, "radius"))
        return *why;
    if (const auto why = bad_number(p.length, "length"))
        return *why;
    if (g1 == g0)
        return p.length ? Corner{0.5 * *p.length, 0.5 * *p.length, "its circle of length " + figure(*p.length)}
                        : Corner{};
    const double c0 = 1 / std::sqrt(1 + g0 * g0), s0 = g0 * c0;
    const double c1 = 1 / std::sqrt(1 + g1 * g1), s1 = g1 * c1;
    const double turn = std::atan2(g1 - g0, 1 + g0 * g1);  // a1 - a0
    const double sigma = turn > 0 ? 1 : -1;
    const double half_tan = std::tan(0.5 * std::fabs(turn));
    const double T = p.radius ? *p.radius * half_tan : *p.length / (c0 + c1);
    const double R = p.radius ? *p.radius : T / half_tan;
    if (!std::isfinite(R) || !(T > 0))
        return Corner{};  // grades one to within their rounding
    VerticalElement e;
    e.kind = VerticalKind::circle;
    e.start = p.station - T * c0, e.end = p.station + T * c1;
    e.z_start = p.z - T * s0, e.z_end = p.z + T * s1;
    e.grade_start = g0, e.grade_end = g1;
    e.radius = sigma * R;
    if (p.radius && p.length)
        e.misfit = *p.length - T * (c0 + c1);
    e.centre_s = e.start - sigma * R * s0;
    e.centre_z = e.z_start + sigma * R * c0;
    e.pvi = pvi;
    const std::string what = p.radius ? "its circle of radius " + figure(R) : "its circle of length " + figure(*p.length);
    return Plan{{e}, what};
}

Planned plan_curve(const Pvi& p, double g0, double g1, int pvi)
{
    switch (p.curve) {
    case PviCurve::none: return Corner{};
    case PviCurve::parabola: return parabola(p, g0, g1, pvi);
    case PviCurve::unsymmetric: return unsymmetric(p, g0, g1, pvi);
    case PviCurve::circle: return circle(p, g0, g1, pvi);
    }
    return Corner{};
}

// Where the chain has reached, and what ends there: a PVI or a curve.
struct Reached {
    double station;
    std::size_t pvi;
    bool curve;
    double slack = 0;  // how far a circle's end there may lie from its design by the heights' rounding
};

// A circle's ends lie T = R tan(|a1 - a0| / 2) from its PVI: heights
// rounded by vertical_rounding / 2 move the grades by up to that over each
// PVI spacing, and the ends by R / 2 times the change of the grades' angle
// (R = 10 km, PVIs 500 m apart, heights to the millimetre: 2 cm). A circle
// that fills its room by a radius drawn to meet meets within that. A
// parabola's ends are its lengths' and move with the stations alone.
double circle_slack(const Plan& plan, const std::vector<Pvi>& pvis, std::size_t i)
{
    const VerticalElement& e = plan.elements.front();
    if (e.kind != VerticalKind::circle)
        return 0;
    const double in = pvis[i].station - pvis[i - 1].station, out = pvis[i + 1].station - pvis[i].station;
    return 0.5 * std::fabs(e.radius) * vertical_rounding * (1 / in + 1 / out);
}

std::string room_why(const std::string& what, double reach, double room, bool back, const Reached& limit,
                     std::size_t next)
{
    const auto [r, m] = figures(reach, room);
    const std::string target = back ? (limit.curve ? "the end of the curve at " + numbered("PVI", limit.pvi)
                                                   : numbered("PVI", limit.pvi))
                                    : numbered("PVI", next);
    return what + " reaches " + r + (back ? " back" : " on") + ", more than the " + m + " to " + target;
}

Height evaluate(const VerticalElement& e, double d);

// The element from another start, or to another end, on its own curve: a
// curve that meets its neighbour within the rounding is drawn to it.
void start_at(VerticalElement& e, double start)
{
    const Height h = evaluate(e, start - e.start);
    e.z_start = h.z;
    e.grade_start = h.grade;
    e.start = start;
}

void end_at(VerticalElement& e, double end)
{
    const Height h = evaluate(e, end - e.start);
    e.z_end = h.z;
    e.grade_end = h.grade;
    e.end = end;
}

// Places a planned curve at PVI i between the chain's end and PVI i + 1:
// refused where it runs past either, drawn to either where it meets it.
std::optional<ProfileRefusal> place(Plan plan, const std::vector<Pvi>& pvis, std::size_t i, Reached& reached,
                                    Chain& chain)
{
    const Pvi& p = pvis[i];
    const double next = pvis[i + 1].station;
    double first = plan.elements.front().start, last = plan.elements.back().end;
    const double slack = circle_slack(plan, pvis, i);
    const double tol_back = meeting_tolerance(reached.station, first, p.station - first) + slack + reached.slack;
    const double tol_on = meeting_tolerance(next, last, last - p.station) + slack;
    if (first < reached.station - tol_back)
        return ProfileRefusal{i, room_why(plan.what, p.station - first, p.station - reached.station, true, reached, i + 1)};
    if (last > next + tol_on)
        return ProfileRefusal{i, room_why(plan.what, last - p.station, next - p.station, false, reached, i + 1)};
    if (first <= reached.station + tol_back)
        first = reached.station;
    else
        chain.push_back(grade_element(reached.station, first, pvis[i - 1], p));
    if (last >= next - tol_on)
        last = next;
    if (first != plan.elements.front().start)
        start_at(plan.elements.front(), first);
    if (last != plan.elements.back().end)
        end_at(plan.elements.back(), last);
    for (const VerticalElement& e : plan.elements)
        if (e.start < e.end)
            chain.push_back(e);
    reached = Reached{last, i, true, slack};
    return std::nullopt;
}

// One element's height, grade and curvature at d from its start.
Height evaluate(const VerticalElement& e, double d)
{
    switch (e.kind) {
    case VerticalKind::grade:
        return Height{e.z_start + e.grade_start * d, e.grade_start, 0};
    case VerticalKind::parabola: {
        const double rate = 1 / e.radius;  // z''
        const double grade = e.grade_start + d * rate;
        const double lean = 1 + grade * grade;
        return Height{e.z_start + d * (e.grade_start + 0.5 * d * rate), grade, rate / (lean * std::sqrt(lean))};
    }
    case VerticalKind::circle: {
        const double sigma = e.radius > 0 ? 1 : -1, R = std::fabs(e.radius);
        const double c0 = 1 / std::sqrt(1 + e.grade_start * e.grade_start), s0 = e.grade_start * c0;
        const double u = d + sigma * R * s0;  // from the centre's station
        const double root = std::sqrt(std::fmax((R - u) * (R + u), 0.0));
        const double rise = d * (2 * R * s0 + sigma * d) / (R * c0 + root);
        return Height{e.z_start + rise, sigma * u / root, 1 / e.radius};
    }
    }
    return Height{e.z_start, 0, 0};
}

}  // namespace

const char* vertical_word(VerticalKind kind)
{
    switch (kind) {
    case VerticalKind::grade: return "grade";
    case VerticalKind::parabola: return "parabola";
    case VerticalKind::circle: return "circle";
    }
    return "grade";
}

namespace {

// Whether every number of an element is finite.
bool finite_element(const VerticalElement& e)
{
    for (const double v : {e.start, e.end, e.z_start, e.z_end, e.grade_start, e.grade_end, e.radius})
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

std::variant<std::vector<VerticalElement>, ProfileRefusal> vertical_elements(const std::vector<Pvi>& pvis)
{
    if (const auto refused = check_points(pvis, "PVI"))
        return *refused;
    const std::size_t last = pvis.size() - 1;
    if (pvis.front().curve != PviCurve::none)
        return ProfileRefusal{0, "a curve at the first PVI, which has a grade on one side only"};
    if (pvis.back().curve != PviCurve::none)
        return ProfileRefusal{last, "a curve at the last PVI, which has a grade on one side only"};
    Chain chain;
    Reached reached{pvis.front().station, 0, false};
    for (std::size_t i = 1; i < last; ++i) {
        const Pvi& p = pvis[i];
        const double g0 = grade_between(pvis[i - 1], p), g1 = grade_between(p, pvis[i + 1]);
        Planned planned = plan_curve(p, g0, g1, static_cast<int>(i + 1));
        if (const std::string* why = std::get_if<std::string>(&planned))
            return ProfileRefusal{i, *why};
        if (Plan* plan = std::get_if<Plan>(&planned)) {
            const std::size_t before = chain.size();
            if (const auto refused = place(std::move(*plan), pvis, i, reached, chain))
                return *refused;
            // Grades steeper than any road's or railway's can take a curve's
            // heights or grades past the double range (a circle squares them).
            if (!std::all_of(chain.begin() + static_cast<std::ptrdiff_t>(before), chain.end(), finite_element))
                return ProfileRefusal{i, "its curve's heights and grades leave the range of numbers"};
            continue;
        }
        // A corner: the grade in runs to the PVI (a curve before it ends there at most).
        const Corner& corner = std::get<Corner>(planned);
        if (corner.back > 0 || corner.on > 0) {
            const double first = p.station - corner.back, end = p.station + corner.on, next = pvis[i + 1].station;
            if (first < reached.station - meeting_tolerance(reached.station, first, corner.back))
                return ProfileRefusal{i, room_why(corner.what, corner.back, p.station - reached.station, true, reached,
                                                  i + 1)};
            if (end > next + meeting_tolerance(next, end, corner.on))
                return ProfileRefusal{i, room_why(corner.what, corner.on, next - p.station, false, reached, i + 1)};
        }
        if (reached.station < p.station)
            chain.push_back(grade_element(reached.station, p.station, pvis[i - 1], p));
        reached = Reached{p.station, i, false};
    }
    if (reached.station < pvis[last].station)
        chain.push_back(grade_element(reached.station, pvis[last].station, pvis[last - 1], pvis[last]));
    return chain;
}

std::variant<std::vector<VerticalElement>, ProfileRefusal> surface_elements(const std::vector<Pvi>& points)
{
    if (const auto refused = check_points(points, "point"))
        return *refused;
    Chain chain;
    chain.reserve(points.size() - 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        chain.push_back(grade_element(points[i].station, points[i + 1].station, points[i], points[i + 1]));
    return chain;
}

namespace {

VerticalPiece piece_of(const VerticalElement& e)
{
    VerticalPiece p{e.start, e.end, e.z_start, e.grade_start, 0, 0, 0, 0};
    if (e.kind == VerticalKind::parabola) {
        p.a = 1 / e.radius;
    } else if (e.kind == VerticalKind::circle) {
        // As evaluate forms them.
        const double sigma = e.radius > 0 ? 1 : -1, R = std::fabs(e.radius);
        const double c0 = 1 / std::sqrt(1 + e.grade_start * e.grade_start), s0 = e.grade_start * c0;
        p.a = sigma * R * s0;
        p.b = 2 * R * s0;
        p.c = R * c0;
        p.sigma_r = sigma * R;
    }
    return p;
}


}  // namespace

void index_profile(Profile& profile)
{
    const Chain& chain = profile.elements;
    profile.index.clear();
    profile.pieces.clear();
    profile.ends.clear();
    if (chain.empty())
        return;
    const double from = chain.front().start, span = chain.back().end - from;
    const std::size_t pieces = chain.size();
    const double step = span / static_cast<double>(pieces);
    if (!(step > 0) || !std::isfinite(step) || chain.size() > UINT32_MAX)
        return;
    profile.index.resize(pieces);
    std::size_t i = 0;
    for (std::size_t k = 0; k < pieces; ++k) {
        const double at = from + static_cast<double>(k) * step;
        while (i + 1 < chain.size() && chain[i + 1].start <= at)
            ++i;
        profile.index[k] = static_cast<std::uint32_t>(i);
    }
    profile.index_from = from;
    profile.index_step = step;
    profile.index_per_step = 1 / step;
    profile.index_to = chain.back().end;
    profile.pieces.reserve(chain.size());
    profile.ends.reserve(chain.size() + 2);
    for (const VerticalElement& e : chain) {
        profile.pieces.push_back(piece_of(e));
        profile.ends.push_back(profile.pieces.back().end);
    }
    // The walk's stops: the last piece takes every station to its end.
    profile.ends.back() = HUGE_VAL;
    profile.ends.insert(profile.ends.end(), 2, HUGE_VAL);
}


std::optional<Height> height_at(const Profile& profile, double internal)
{
    const Chain& chain = profile.elements;
    if (chain.empty() || !(internal >= chain.front().start && internal <= chain.back().end))
        return std::nullopt;
    // The last element that starts at or before the station: from the
    // index's guess, which starts at or before it (a piece's element holds
    // the piece's start; rounding of the piece's place moves it by a piece at
    // most, so one step back covers it), on by the elements' starts.
    std::size_t i = 0;
    if (!profile.index.empty()) {
        const double piece = std::floor((internal - profile.index_from) / profile.index_step);
        const std::size_t k = piece < 1 ? 0 : std::min(static_cast<std::size_t>(piece) - 1, profile.index.size() - 1);
        i = profile.index[k];
        while (i + 1 < chain.size() && chain[i + 1].start <= internal)
            ++i;
    } else {
        const auto after = std::upper_bound(chain.begin() + 1, chain.end(), internal,
                                            [](double s, const VerticalElement& e) { return s < e.start; });
        i = static_cast<std::size_t>(after - chain.begin()) - 1;
    }
    const VerticalElement& e = chain[i];
    return evaluate(e, internal - e.start);
}

namespace {

// Keys at one station in the order of the header: PVT, PVI, PVC, HP or LP.
struct RankedKey {
    ProfileKey key;
    int rank;
};

// Where a curve's grade is zero strictly inside it: inside an element whose
// grades at its ends have opposite signs, or at a joint of two halves.
void zero_grades(Chain::const_iterator from, Chain::const_iterator to, std::vector<RankedKey>& keys)
{
    for (auto e = from; e != to; ++e) {
        const char* kind = e->radius < 0 ? "HP" : "LP";
        if (e != from && e->grade_start == 0) {
            keys.push_back({{kind, e->start}, 3});
        } else if (e->grade_start * e->grade_end < 0) {
            const double at = e->kind == VerticalKind::circle ? e->centre_s : e->start - e->grade_start * e->radius;
            keys.push_back({{kind, std::clamp(at, e->start, e->end)}, 3});
        }
    }
}

}  // namespace

std::vector<ProfileKey> profile_keys(const Profile& profile)
{
    std::vector<RankedKey> keys;
    for (const Pvi& p : profile.pvis)
        keys.push_back({{"PVI", p.station}, 1});
    const Chain& chain = profile.elements;
    for (auto e = chain.begin(); e != chain.end();) {
        if (e->pvi == 0) {
            ++e;
            continue;
        }
        const auto group_end = std::find_if(e, chain.end(), [&](const VerticalElement& x) { return x.pvi != e->pvi; });
        keys.push_back({{"PVC", e->start}, 2});
        zero_grades(e, group_end, keys);
        keys.push_back({{"PVT", std::prev(group_end)->end}, 0});
        e = group_end;
    }
    std::stable_sort(keys.begin(), keys.end(), [](const RankedKey& a, const RankedKey& b) {
        return a.key.station < b.key.station || (a.key.station == b.key.station && a.rank < b.rank);
    });
    std::vector<ProfileKey> out;
    out.reserve(keys.size());
    for (const RankedKey& k : keys)
        out.push_back(k.key);
    return out;
}

}  // namespace foot
