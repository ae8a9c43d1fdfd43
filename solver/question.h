// The question a point file and a parameter pose: the clothoid with its
// turning side, and the subject point.
//
//   pose(points, parameter)          setup
//   -------------------------------  -------------
//   parameter 0 (or none)            no_parameter  (tested first)
//   hp1 or hp2 missing or short      no_clothoid
//   otherwise                        ready, with q filled in (hp3 as it stands)
#pragma once

#include "files/pointfile.h"
#include "solver/solver.h"

#include <string>

namespace foot {

enum class Setup { ready, no_parameter, no_clothoid };

struct Posed {
    Setup setup;
    Question q;
};

// The sign of parameter is the turning side; q.a is its size.
Posed pose(const PointFile& points, double parameter);

// Why a posed question has no clothoid, for a line on standard error; empty
// when it is ready. point_file: the point file's name as given.
std::string no_clothoid(const Posed& posed, const char* point_file);

}  // namespace foot
