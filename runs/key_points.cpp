#include "runs/key_points.h"

#include "alignment/element.h"
#include "alignment/kinds.h"
#include "alignment/stations.h"

namespace foot {

const char* joint_kind(const Element& before, const Element& after)
{
    // By the roles of the kinds: any transition is a spiral here.
    using K = KindRole;
    const K b = describe(before.kind).role, a = describe(after.kind).role;
    if (b == K::line)
        return a == K::transition ? "TS" : a == K::arc ? "PC" : "PI";
    if (b == K::transition)
        return a == K::arc ? "SC" : a == K::line ? "ST" : "SS";
    if (a == K::arc)
        return (before.k1 > 0) == (after.k0 > 0) ? "CC" : "RC";
    return a == K::transition ? "CS" : "PT";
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
