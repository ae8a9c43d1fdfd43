// The vertical model: a profile is a chain of vertical elements over an
// alignment's internal stations, each a grade, a parabola or a circle in
// the (station, height) plane, built from the PVIs a file writes.
//
//   vertical_elements  PVIs -> the chain, or which PVI can't be and why
//   surface_elements   station-height points -> grades between them
//   height_at          internal station -> height, grade, curvature
//   profile_keys       the PVC, PVI, PVT, HP and LP of a profile
//
// Stations are internal (alignment/stations.h); heights in the file's unit;
// grades dz/ds as ratios (0.02 is 2 %); the curvature is that of the curve
// in the (station, height) plane, z'' / (1 + z'^2)^(3/2), + where it is
// concave up (a sag). Lengths of curves are horizontal, along the stations,
// for a circle as for a parabola.
//
//   PVI curve    element(s)          from the PVI at S, grades g0 in, g1 out
//   -----------  ------------------  ------------------------------------------
//   none         (a grade's corner)  the grades meet at S
//   parabola     one parabola        from S - L/2 to S + L/2:
//                                    z = z0 + g0 d + (g1 - g0) d^2 / (2L)
//   unsymmetric  two parabolas       from S - Lin to S, from S to S + Lout,
//                                    meeting at S with the grade
//                                    (g0 Lin + g1 Lout) / (Lin + Lout)
//   circle       one circle          radius R tangent to both grades: PVC at
//                                    T = R tan(|a1 - a0| / 2) back along the
//                                    grade in (a = atan g), PVT as far along
//                                    the grade out, from PVC to PVT the
//                                    length T (cos a0 + cos a1) along the
//                                    stations; R from that length where the
//                                    file gives no radius; where it gives
//                                    both, the radius, and the misfit
//   any, g1 = g0 (a grade's corner)  no change of grade to round: the grade
//                                    runs through, the PVI has no PVC, PVT,
//                                    HP or LP; its numbers are still checked
//
// Between curves, and from the first PVI to the first curve and from the
// last curve to the last PVI, grades. A chain has no gap: each element
// starts at the station where the one before ends (the same double). Curves
// that meet (one's PVT at the next one's PVC, or at a PVI) meet without a
// grade between; a curve's end within vertical_rounding (or a few units of
// the stations' last place) of where it meets is taken as meeting there,
// the curve drawn on its own curve to that station (its height and grade
// there taken from it); a circle's ends within, besides, what the heights'
// rounding moves them by (R vertical_rounding / 2 over each PVI spacing: a
// circle's ends are R tan(half its turn) from its PVI). An element whose
// ends round to one station is left out.
//
// Each element is evaluated from its own start (d = s - start), in closed
// form: a parabola by z0 + d (g0 + d / (2 radius)); a circle by
//     z - z0 = d (2 R sin a0 + sigma d) / (R cos a0 + sqrt(R^2 - u^2)),
//     u = d + sigma R sin a0 (the station less the centre's), sigma = +1 for
//     a sag, -1 for a crest, grade sigma u / sqrt(R^2 - u^2),
// which never takes the difference of two nearly equal heights.
//
//   PVIs that can't be, refused with the PVI named
//   ---------------------------------------------------------------------
//   fewer than two
//   a station or a height that isn't a finite number, or a grade between
//     two PVIs that isn't one (PVIs too close for their heights)
//   stations that don't ascend (two at one station among them)
//   a curve at the first or the last PVI (a grade on one side only)
//   a curve without its length (a circle: without its length and radius)
//   a length or a radius that isn't a finite number above zero (a length
//     of 0, and no radius, is a PVI without its curve)
//   a curve that runs past the curve before it, or past a PVI at an end,
//     by more than vertical_rounding (longer than the room between its
//     neighbouring PVIs)
// The why names the numbers, and other PVIs by their 1-based number in the
// PVIs given (pvi + 1 for the one refused).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace foot {

enum class VerticalKind { grade, parabola, circle };

// Curves that meet their neighbours (a curve filling the room to the next
// PVI, two curves end to end) within this much, in the file's unit (1 mm in
// metres, as the reader's station_rounding), meet: the file's decimals
// round them apart. Each is then drawn on its own curve to the other's end,
// and no grade lies between.
inline constexpr double vertical_rounding = 0.001;

// A circle's radius of this or more (INF, as programs write a straight) is
// no curve, as a horizontal curve's (alignment/landxml.h straight_radius).
inline constexpr double vertical_straight = 1e12;

// The word --elements --heights writes: "grade", "parabola", "circle".
const char* vertical_word(VerticalKind kind);

struct VerticalElement {
    VerticalKind kind = VerticalKind::grade;
    double start = 0, end = 0;  // internal stations, start < end
    double z_start = 0, z_end = 0;
    double grade_start = 0, grade_end = 0;  // dz/ds at the ends
    // Signed, + for a sag (concave up), - for a crest. A circle's radius; a
    // parabola's radius of curvature at its vertex, 1 / z'' = L / (g1 - g0)
    // over its own length and grades (for each half of an unsymmetric one,
    // its half's). 0 for a grade.
    double radius = 0;
    // A circle's: the written length less the circle's own (PVC to PVT
    // along the stations), when the file writes both.
    std::optional<double> misfit;
    // The centre of a circle, (station, height).
    double centre_s = 0, centre_z = 0;
    int pvi = 0;  // the PVI a curve rounds, 1-based among the file's; 0 for a grade
};

enum class PviCurve { none, parabola, unsymmetric, circle };

struct Pvi {
    double station = 0, z = 0;  // internal station
    PviCurve curve = PviCurve::none;
    // As written; empty where the file doesn't write them. A parabola takes
    // length; an unsymmetric one length_in and length_out; a circle radius,
    // else length.
    std::optional<double> length, length_in, length_out, radius;
};

struct ProfileRefusal {
    std::size_t pvi;  // 0-based among the PVIs given
    std::string why;  // "its length 300 reaches 150 back, more than the 120 to PVI 2"
};

std::variant<std::vector<VerticalElement>, ProfileRefusal> vertical_elements(const std::vector<Pvi>& pvis);

// A ground profile: grades between the points, linear; their curves aren't
// read. The same refusals as for PVIs without curves.
std::variant<std::vector<VerticalElement>, ProfileRefusal> surface_elements(const std::vector<Pvi>& points);

// An element as level_at evaluates it, from its own start, in one cache
// line: the products height_at forms, made once, so both give the same
// bits. A circle: a = sigma R sin a0, b = 2 R sin a0, c = R cos a0 and
// sigma_r = sigma R (sigma + for a sag, a0 the grade in's angle); a
// parabola: a = its z'' (1 / radius), sigma_r = 0; a grade: a = sigma_r = 0.
struct alignas(64) VerticalPiece {
    double start, end;
    double z_start, grade_start;
    double a, b, c;
    double sigma_r;
};

struct Profile {
    std::string name;
    bool surface = false;  // <ProfSurf>: the existing ground
    std::vector<VerticalElement> elements;
    std::vector<Pvi> pvis;  // as read (internal stations), for the keys
    // Why this profile can't be used: names the alignment, the profile and
    // the element. Empty when it can.
    std::string error;
    // The element holding the start of each of index.size() equal pieces of
    // the stations from index_from, index_step long: height_at's first
    // guess, index_profile's making. Empty: height_at searches.
    std::vector<std::uint32_t> index;
    double index_from = 0, index_step = 0, index_per_step = 0;
    // The elements as level_at evaluates them, a cache line each, over
    // [index_from, index_to]: made by index_profile beside the index; and
    // their ends alone, eight to a line, for the walk from the index's guess
    // to the piece: the last piece's as infinity, and two more after it,
    // where every walk stops.
    std::vector<VerticalPiece> pieces;
    std::vector<double> ends;
    double index_to = 0;
};

// Fills the index of a profile's elements (as many pieces as elements) and
// their pieces.
void index_profile(Profile& profile);

// Height and grade alone, from the pieces where index_profile made them:
// the bits of height_at's.
struct Level {
    double z, grade;
};
std::optional<Level> level_at(const Profile& profile, double internal);

struct Height {
    double z, grade, curvature;
};

// Empty outside [first start, last end]. At a joint, the element that
// starts there. The element by binary search over the starts.
std::optional<Height> height_at(const Profile& profile, double internal);

// A profile's key point: "PVC", "PVI", "PVT", "HP" or "LP" at an internal
// station, in ascending station. Every PVI (the ends among them); a curve's
// PVC and PVT; a vertical curve's high (crest) or low (sag) point where its
// grade is zero strictly inside it (for an unsymmetric one in either half,
// or at the PVI between them). At one station: a PVT, then the PVI, then a
// PVC.
struct ProfileKey {
    const char* kind;
    double station;
};

std::vector<ProfileKey> profile_keys(const Profile& profile);

// ---- level_at, inline: a run asks it of every row ----------------------

// A piece's height and grade d along it.
inline Level evaluate_piece(const VerticalPiece& p, double d)
{
    if (p.sigma_r != 0) {
        const double R = std::fabs(p.sigma_r), sigma = p.sigma_r > 0 ? 1 : -1;
        const double u = d + p.a;
        // Past the circle's side (|u| > R, a rounding away) or not a
        // number: 0, as fmax gives it, without its call.
        const double across = (R - u) * (R + u);
        const double root = std::sqrt(across > 0 ? across : 0.0);
        const double rise = d * (p.b + sigma * d) / (p.c + root);
        return Level{p.z_start + rise, sigma * u / root};
    }
    // A parabola, or a grade with a rate of 0.
    return Level{p.z_start + d * (p.grade_start + 0.5 * d * p.a), p.grade_start + d * p.a};
}

// Whether level_at takes internal from the pieces (not beyond them).
inline bool on_pieces(const Profile& profile, double internal)
{
    return !profile.pieces.empty() && internal >= profile.index_from && internal <= profile.index_to;
}

// The piece that holds internal, on_pieces: the index's guess, as
// height_at takes it but by the step's inverse (the place is off by far
// less than the piece it steps back, so the guess still starts at or
// before the station; internal >= index_from, so the place is not negative
// and truncation is its floor, and it is no more than the index's size),
// on past every end at or before internal (the last piece's is infinite).
// The ends ascend, so the steps from the guess are the count of such ends
// among the next three: counted without a branch (one, two or three steps
// come as they please), and walked beyond them.
inline std::size_t piece_at(const Profile& profile, double internal)
{
    const double place = (internal - profile.index_from) * profile.index_per_step;
    const long long last_k = static_cast<long long>(profile.index.size()) - 1;
    const long long k = std::clamp(static_cast<long long>(place) - 1, 0LL, last_k);
    const double* ends = profile.ends.data();
    const std::size_t guess = profile.index[static_cast<std::size_t>(k)];
    std::size_t i = guess + (internal >= ends[guess] ? 1 : 0) + (internal >= ends[guess + 1] ? 1 : 0)
                  + (internal >= ends[guess + 2] ? 1 : 0);
    while (internal >= ends[i])
        ++i;
    return i;
}

inline std::optional<Level> level_at(const Profile& profile, double internal)
{
    if (profile.pieces.empty()) {
        const std::optional<Height> h = height_at(profile, internal);
        return h ? std::optional<Level>(Level{h->z, h->grade}) : std::nullopt;
    }
    if (!on_pieces(profile, internal))
        return std::nullopt;
    const VerticalPiece& p = profile.pieces[piece_at(profile, internal)];
    return evaluate_piece(p, internal - p.start);
}

}  // namespace foot
