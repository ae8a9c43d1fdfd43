// The figures of the checking report, one record per element.
//
//   check_alignment  alignment -> ElementCheck for each element, in order
//
// end is where the element's own geometry ends (its start, direction,
// length and curvatures), misfit its distance from the file's End, gap its
// distance from the next element's Start; both are computed from the
// differences of the points, so national-grid coordinates lose nothing. A
// radius is signed, positive turning left, and absent where the element is
// straight there.
#pragma once

#include "alignment/model.h"

#include <optional>
#include <vector>

namespace foot {

struct ElementCheck {
    int number;
    ElementKind kind;
    double station;  // written, after the station equations
    double length;
    std::optional<double> radius_start, radius_end;
    GroundPoint start, end;
    std::optional<double> misfit;  // none when the file gives no End
    std::optional<double> gap;     // none for the last element
    std::optional<double> written_station;  // the file's staStart, when read
};

std::vector<ElementCheck> check_alignment(const Alignment& alignment);

}  // namespace foot
