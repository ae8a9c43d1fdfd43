#include "alignment/stations.h"

#include <algorithm>
#include <cmath>

namespace foot {

double written_station(const Alignment& alignment, double internal)
{
    // The last equation at or before the station decides.
    const auto& q = alignment.equations;
    const auto after = std::upper_bound(q.begin(), q.end(), internal,
                                        [](double s, const StationEquation& e) { return s < e.internal; });
    if (after == q.begin())
        return internal;
    const StationEquation& e = *(after - 1);
    return e.ahead + (internal - e.internal);
}

InternalStation internal_station(const Alignment& alignment, double written)
{
    // Region j runs over internal [I_j, I_j+1] and is written from A_j on;
    // region 0 starts at the start station, unchanged.
    const double end = alignment.start_station + alignment_length(alignment);
    InternalStation found{std::nan(""), Occurrence::none};
    double from = alignment.start_station, ahead = alignment.start_station;
    const std::size_t count = alignment.equations.size();
    for (std::size_t j = 0; j <= count; ++j) {
        const double to = j < count ? std::fmin(alignment.equations[j].internal, end) : end;
        // An equation at the start station replaces the start's station.
        const bool replaced = j == 0 && count > 0 && alignment.equations[0].internal <= from;
        if (to >= from && !replaced) {
            const double internal = from + (written - ahead);
            if (internal >= from && internal <= to) {
                if (found.occurrence == Occurrence::none)
                    found = InternalStation{internal, Occurrence::once};
                else if (internal != found.internal)
                    found.occurrence = Occurrence::several;
            }
        }
        if (j < count) {
            from = std::fmax(alignment.equations[j].internal, from);
            ahead = alignment.equations[j].ahead + (from - alignment.equations[j].internal);
        }
    }
    return found;
}

std::optional<std::size_t> element_at(const Alignment& alignment, double internal)
{
    // Stations ascend (no length is negative): the last element of nonzero
    // length among those that start at or before the station.
    const auto& elements = alignment.elements;
    const auto after = std::upper_bound(elements.begin(), elements.end(), internal,
                                        [](double station, const Element& e) { return station < e.station; });
    std::size_t i = static_cast<std::size_t>(after - elements.begin());
    while (i > 0 && !(elements[i - 1].length > 0))
        --i;
    if (i == 0)
        return std::nullopt;
    const Element& e = elements[i - 1];
    if (!(internal - e.station <= e.length))
        return std::nullopt;
    return i - 1;
}

std::optional<StationPlace> place_at_station(const Alignment& alignment, double internal)
{
    const std::optional<std::size_t> index = element_at(alignment, internal);
    if (!index)
        return std::nullopt;
    const Element& e = alignment.elements[*index];
    const double s = internal - e.station;
    const ElementPlace place = element_place(e, s);
    return StationPlace{*index, s, ground_point(e, place), place};
}

}  // namespace foot
