#include "alignment/model.h"

namespace foot {

void finish_stations(Alignment& alignment)
{
    double station = alignment.start_station;
    for (Element& e : alignment.elements) {
        e.station = station;
        station += e.length;
    }
}

double alignment_length(const Alignment& alignment)
{
    double length = 0;
    for (const Element& e : alignment.elements)
        length += e.length;
    return length;
}

}  // namespace foot
