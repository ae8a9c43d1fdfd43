#include "runs/key_points.h"

#include "alignment/element.h"
#include "alignment/stations.h"

namespace foot {

const char* joint_kind(const Element& before, const Element& after)
{
    using K = ElementKind;
    if (before.kind == K::line)
        return after.kind == K::clothoid ? "TS" : after.kind == K::arc ? "PC" : "PI";
    if (before.kind == K::clothoid)
        return after.kind == K::arc ? "SC" : after.kind == K::line ? "ST" : "SS";
    if (after.kind == K::arc)
        return (before.k1 > 0) == (after.k0 > 0) ? "CC" : "RC";
    return after.kind == K::clothoid ? "CS" : "PT";
}

std::vector<KeyPoint> key_points(const Alignment& a)
{
    std::vector<KeyPoint> keys;
    const Element* previous = nullptr;
    for (const Element& e : a.elements) {
        if (!(e.length > 0))
            continue;
        keys.push_back(KeyPoint{previous == nullptr ? "BEG" : joint_kind(*previous, e), e.start.x, e.start.y,
                                written_station(a, e.station)});
        previous = &e;
    }
    if (previous != nullptr) {
        const GroundPoint end = ground_point(*previous, element_place(*previous, previous->length));
        keys.push_back(KeyPoint{"END", end.x, end.y, written_station(a, previous->station + previous->length)});
    }
    return keys;
}

void picture_alignments(Picture& picture, const LandXml& model)
{
    picture.alignments = &model.alignments;
    picture.unit = model.unit;
    for (const Alignment& a : model.alignments) {
        const std::vector<KeyPoint> keys = key_points(a);
        picture.keys.insert(picture.keys.end(), keys.begin(), keys.end());
    }
}

}  // namespace foot
