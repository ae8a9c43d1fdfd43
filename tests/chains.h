// Alignments built element by element for the tests: each element starts
// where the one before ends, in its direction.
#pragma once

#include "alignment/element.h"
#include "alignment/model.h"

#include <string>
#include <utility>
#include <vector>

namespace foot::testing_chains {

struct Segment {
    ElementKind kind;
    double length, k0, k1;  // an arc's k1 is its k0
};

inline Alignment chain(std::string name, GroundPoint start, double direction, double station,
                       const std::vector<Segment>& segments)
{
    Alignment a;
    a.name = std::move(name);
    a.start_station = station;
    int number = 0;
    for (const Segment& s : segments) {
        Element e;
        e.number = ++number;
        e.kind = s.kind;
        e.start = start;
        e.direction = direction;
        e.length = s.length;
        e.k0 = s.k0;
        e.k1 = s.kind == ElementKind::arc ? s.k0 : s.k1;
        const ElementPlace end = element_end(e);
        start = ground_point(e, end);
        direction = end.direction;
        a.elements.push_back(e);
    }
    finish_stations(a);
    return a;
}

}  // namespace foot::testing_chains
