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
// The view frames the points and their feet (and the clothoid's start), with
// enough curve to read its shape; without points, the whole curve. Labels
// never overlap each other or a marker: each takes the first free place of a
// few around its marker, or is left out and counted (picture/layout.h). The
// points are drawn under the curve once there are many.
//
// Coordinates in the file are file units relative to the start point (of the
// first alignment), +y up on the screen; with FrameKind::survey +x (north)
// up and +y (east) to the right. Names are XML-escaped UTF-8.
#pragma once

#include "alignment/model.h"
#include "solver/place.h"

#include <cstddef>
#include <string>
#include <vector>

namespace foot {

// Points drawn at most; the title says how many of how many.
inline constexpr std::size_t drawn_limit = 50000;
// Past this many points, the points are drawn small and under the curve.
inline constexpr std::size_t many_points = 100;

// A foot on an alignment.
struct GroundFoot {
    double x, y;           // world, file units
    double station;        // written, after the equations
    double internal;       // internal station
    std::size_t track;     // the alignment, in Picture::alignments
    bool nearest;          // the row's own
};

struct Shot {
    std::string name;  // as given; empty when none
    double sx, sy;     // world, file units
    Placed placed;     // the clothoid run's
    std::vector<GroundFoot> ground{};  // the alignment run's, every foot within D
    const char* status = nullptr;      // the alignment run's status word, unless answer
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
};

// The whole file; the caller decides where it goes.
std::string svg_text(const Picture& picture);

}  // namespace foot
