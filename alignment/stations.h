// Stations along an alignment: internal and written, and the place at one.
//
//   written_station   internal -> written, after the station equations
//   internal_station  written -> internal: the first occurrence, and whether
//                     there are more
//   element_at        internal station -> the element that holds it
//   place_at_station  internal station -> element, s and the point there
//
// The internal station runs on without a break: the alignment's start
// station plus the lengths before. An equation (internal I, back B, ahead A)
// makes every internal s >= I written A + (s - I); equations apply in
// ascending I, the last one passed deciding. Where A < B the written
// stations from A to B occur twice (a station that is written twice is
// written as it stands); where A > B those between them occur nowhere. An
// equation at the start station replaces the start's written station: the
// alignment's staStart then occurs only where the stations after it reach
// it.
//
// At a joint the station belongs to the element that starts there; the end
// of the alignment to its last element; elements of zero length hold none.
#pragma once

#include "alignment/element.h"
#include "alignment/model.h"

#include <cstddef>
#include <optional>

namespace foot {

double written_station(const Alignment& alignment, double internal);

enum class Occurrence { none, once, several };

struct InternalStation {
    double internal;  // the first occurrence; NaN with none
    Occurrence occurrence;
};

InternalStation internal_station(const Alignment& alignment, double written);

std::optional<std::size_t> element_at(const Alignment& alignment, double internal);

struct StationPlace {
    std::size_t index;   // in alignment.elements
    double s;            // on the element
    GroundPoint point;
    ElementPlace place;  // offset from the element's start, direction, curvature
};

std::optional<StationPlace> place_at_station(const Alignment& alignment, double internal);

}  // namespace foot
