// A picture of a question as a self-contained SVG file.
//
// The clothoid run's: the clothoid, the main tangent, the start normal and
// the right-angle normal, the evolute (faint), and each subject point with
// every normal foot: the two-argument run's foot with its station, the others
// in a second colour, a refused point in a third with its reason.
//
// The alignment run's (Picture::alignments set): every element in the colour
// of its kind, the joints, station ticks at a round interval with their
// written stations, each alignment's name, and each point with its feet: the
// nearest in the first colour, the others in the second, a point without an
// answer in the third with its status.
//
// The view: with PictureOptions::view, that stretch of stations of the curve
// (of every alignment) and the points whose foot (the run's, the nearest)
// lies on it, within the stretch's larger side of it (farther: an arrow);
// other points outside it are left out. Without,
// the points but the far ones, their feet and the stretch the answered
// ones' feet lie on (and the clothoid's start), with enough curve to read
// its shape; without points, the whole curve. A far point is drawn as an
// arrow at the edge, where its stake line (or the line from the middle)
// leaves the drawing, with its name; its feet in sight are drawn. Far: beyond the box
// of the middle half of the points (between the quartiles of x and of y) by
// more than far_multiple times the box's larger side (at least a twentieth
// of the clothoid, a hundredth of the longest alignment); and a point whose
// status is "far" (no alignment within --max-offset).
//
// Labels never overlap each other, a marker, a stake line (point to foot) or
// a tick: each takes the first free place of a few around its marker, or is
// left out and counted (picture/layout.h). They are placed by rank: the key
// points (KeyPoint) and the clothoid's start first, then the points without
// an answer (name, reason), then the rest (the alignments' names, the feet's
// stations, the points' names, the ticks' stations, the curve's own). The
// points are drawn under the curve once there are many. The legend shows a
// swatch of every kind of mark drawn, and no other.
//
// Lengths are named in the title and on the scale bar: the alignment file's
// unit (unit_word), or for a clothoid "file units" (with the default scale,
// 1000ths of the unit of A) or, with --scale given, "units of A".
//
// The profile strip (Picture::profiles holds a profile): under the plan,
// the file taller by it, one alignment's profile and the shots' heights:
//
//   its alignment   of those with a profile, the one most shots' heights lie
//                   on (a tie: the first); none with heights: the first
//   its stations    --view's stretch of it; else what of it the plan shows;
//                   else its heights' stations, a twentieth more either side;
//                   else the profile's
//   the profile     a grade by its ends, a vertical curve by its own heights
//                   at most two pixels apart; its grades through the PVIs
//                   dashed, its keys (profile_keys: a PVI at its own height,
//                   the others on the curve) as small rings named by kind;
//                   a ground profile (<ProfSurf>) without either
//   a height        of a shot on that alignment within the stations: a
//                   marker at its station and z; a surveyed point's with a
//                   stick to the design height its dz is measured from
//                   (z - dz: the profile's, raised where cant raises it) and
//                   its dz ("+0.012", "-0.250": three decimals, the file's
//                   unit; "0.000" as the rows write it where it rounds to
//                   zero); a stake's (no dz) with its name
//   the factor      heights exaggerated by the round factor (1, 2 or 5 times
//                   a power of ten, at most max_exaggeration) that fills the
//                   plot best; 1 for a level profile; written at the top
//                   right, "vertical exaggeration 10×", the profile's and the
//                   alignment's names and the unit at the top left
//   the axes        round written stations along the bottom (their texts at
//                   least their width apart), round heights up the side, a
//                   faint grid
//
// The strip's labels have a placer of their own (the plan's never reach
// it), by rank: the axes', the dz, the keys' kinds, the stakes' names; the
// legend shows the strip's marks among the plan's. Without a profile
// (profiles empty, or none in it) the picture is the plan alone, byte for
// byte.
//
// Coordinates in the file are file units relative to the start point (of the
// first alignment), +y up on the screen; with FrameKind::survey +x (north)
// up and +y (east) to the right. Names are XML-escaped UTF-8.
#pragma once

#include "alignment/model.h"
#include "alignment/place.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foot {

// Points drawn at most; the title says how many of how many.
inline constexpr std::size_t drawn_limit = 50000;
// Past this many points, the points are drawn small and under the curve.
inline constexpr std::size_t many_points = 100;
// A point is far beyond this many times the larger side of the middle
// half's box (Tukey's far-out fence).
inline constexpr double far_multiple = 3;
// The profile strip's heights are exaggerated this many times at most: a
// flatter profile fills it no further, where a survey's millimetres alone
// would.
inline constexpr double max_exaggeration = 1000;

// Written stations: the stretch --view FROM,TO frames, from < to.
struct View {
    double from, to;
};

// What the command line asks of a picture.
struct PictureOptions {
    std::optional<View> view;
    bool scale_given = false;  // --scale: a clothoid's lengths are named in units of A
};

// A LandXML linearUnit as a person reads it: "m", "mm", "ft", "US ft", "in",
// "mi", "km", "cm"; another word as written; "file units" when empty.
std::string unit_word(std::string_view linear_unit);

// A foot on an alignment.
struct GroundFoot {
    double x, y;           // world, file units
    double station;        // written, after the equations
    double internal;       // internal station
    std::size_t track;     // the alignment, in Picture::alignments
    bool nearest;          // the row's own
};

// A point's height on the profile strip: at its nearest foot's station, the
// subject's z and its dz (the stations run), or a stake's design_z (--points).
struct ShotHeight {
    double internal;       // internal station of the foot
    double station;        // written
    std::size_t track;     // the alignment, in Picture::alignments
    double z;
    std::optional<double> dz;  // z - design_z; none for a stake
};

struct Shot {
    std::string name;  // as given; empty when none
    double sx, sy;     // world, file units
    Placed placed;     // the clothoid run's
    std::vector<GroundFoot> ground{};  // the alignment run's, every foot within D
    const char* status = nullptr;      // the alignment run's status word, unless answer
    std::optional<ShotHeight> height{};  // --heights
};

// An end or a joint of an alignment's elements, named by its kind ("BEG",
// "TS", ...: runs/key_points.h).
struct KeyPoint {
    const char* kind;
    double x, y;         // world, file units
    double station;      // written
};

struct Picture {
    Clothoid clothoid;
    double hpx, hpy;  // the direction point
    std::vector<Shot> shots;
    long long points = 0;  // subject points in all, drawn or not
    FrameKind frame = FrameKind::math;  // survey: drawn north (+x) up, east (+y) right
    // Set: a picture of these alignments, x east and y north, drawn north up;
    // the clothoid is then unused.
    const std::vector<Alignment>* alignments = nullptr;
    std::vector<KeyPoint> keys{};  // the alignments'
    std::string unit{};            // the alignments' linearUnit as written
    double start_station = 0;      // the clothoid's station at its start
    PictureOptions asked{};
    // --heights: each alignment's profile, then the further pieces of a
    // ground of that name (none where it has none), in the order of
    // alignments; empty without --heights. A strip under the plan draws the
    // profile, every piece of it, and the shots' heights.
    std::vector<std::vector<const Profile*>> profiles{};
};

// The whole file; the caller decides where it goes.
std::string svg_text(const Picture& picture);

}  // namespace foot
