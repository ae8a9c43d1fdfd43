#include "solver/question.h"

#include "geometry/geometry.h"

#include <cmath>

namespace foot {

Posed pose(const PointFile& p, double parameter)
{
    const Pol pol = pola(p.hpx - p.bpx, p.hpy - p.bpy);
    const double angle = pol.a;
    double a = parameter;
    double curve = 1;
    if (a < 0) {
        curve = -1;
        a = std::fabs(a);
    }
    const Question q{.a = a, .curve = curve, .angle = angle, .bpx = p.bpx, .bpy = p.bpy,
                     .sx = p.sx, .sy = p.sy};
    if (a == 0)
        return Posed{Setup::no_parameter, q};
    if (!p.have_hp1 || !p.have_hp2)
        return Posed{Setup::no_clothoid, q};
    return Posed{Setup::ready, q};
}

std::string no_clothoid(const Posed& posed, const char* point_file)
{
    switch (posed.setup) {
    case Setup::no_parameter:
        return "the clothoid parameter A is missing or 0";
    case Setup::no_clothoid:
        return std::string(point_file) + " lacks an hp1 or hp2 line with two values";
    case Setup::ready:
        break;
    }
    return {};
}

}  // namespace foot
