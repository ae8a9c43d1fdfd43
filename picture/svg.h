// A picture of a question as a self-contained SVG file: the clothoid from the
// start to its right angle, the main tangent, the start normal and the
// right-angle normal, the evolute (faint), and each subject point with every
// normal foot: the two-argument run's foot with its station, the others in a
// second colour, a refused point in a third with its reason.
//
// Coordinates in the file are file units relative to the start point, +y up
// on the screen (the file's y is the world's y negated), or with
// FrameKind::survey +x (north) up and +y (east) to the right, scaled to fit
// about 1000 x 800 pixels. With more than label_limit points, labels give way to
// markers. Names are XML-escaped UTF-8.
#pragma once

#include "solver/place.h"

#include <string>
#include <vector>

namespace foot {

inline constexpr std::size_t label_limit = 100;
// Points drawn at most; the title says how many of how many.
inline constexpr std::size_t drawn_limit = 50000;

struct Shot {
    std::string name;  // as given; empty when none
    double sx, sy;     // world, file units
    Placed placed;
};

struct Picture {
    Clothoid clothoid;
    double hpx, hpy;  // the direction point
    std::vector<Shot> shots;
    long long points = 0;  // subject points in all, drawn or not
    FrameKind frame = FrameKind::math;  // survey: drawn north (+x) up, east (+y) right
};

// The whole file; the caller decides where it goes.
std::string svg_text(const Picture& picture);

}  // namespace foot
