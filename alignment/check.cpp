#include "alignment/check.h"

#include "alignment/element.h"
#include "alignment/kinds.h"
#include "alignment/stations.h"

#include <cmath>

namespace foot {

namespace {

std::optional<double> radius(double k)
{
    if (k == 0)
        return std::nullopt;
    return 1 / k;
}

}  // namespace

std::vector<ElementCheck> check_alignment(const Alignment& alignment)
{
    std::vector<ElementCheck> checks;
    const auto& elements = alignment.elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        const ElementPlace end = element_end(e);
        // Curvature at the two ends, by the element's role.
        const KindRole role = describe(e.kind).role;
        const double k_start = role == KindRole::line ? 0 : e.k0;
        const double k_end = role == KindRole::transition ? e.k1 : k_start;
        ElementCheck c{e.number,         e.kind,         written_station(alignment, e.station),
                       e.length,         radius(k_start), radius(k_end),
                       e.start,          ground_point(e, end), std::nullopt, std::nullopt,
                       e.written_station};
        if (e.written_end) {
            const double dy = (e.written_end->y - e.start.y) - end.dy;
            const double dx = (e.written_end->x - e.start.x) - end.dx;
            c.misfit = std::hypot(dy, dx);
        }
        if (i + 1 < elements.size()) {
            const Element& next = elements[i + 1];
            const double dy = (next.start.y - e.start.y) - end.dy;
            const double dx = (next.start.x - e.start.x) - end.dx;
            c.gap = std::hypot(dy, dx);
        }
        checks.push_back(c);
    }
    return checks;
}

}  // namespace foot
