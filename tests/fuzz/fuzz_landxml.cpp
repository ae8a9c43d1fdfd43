// The LandXML reader on any bytes: one line of refusal or a model whose
// numbers are finite, and the feet of a point on what it read lie on the
// elements within the reach.
#include "alignment/alignment_feet.h"
#include "alignment/element.h"
#include "alignment/integral.h"
#include "alignment/landxml.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace foot;

namespace {

// Geometry is asked of elements a road could have: a bounded number of
// quadrature pieces keeps each input quick.
constexpr long piece_budget = 4096;

bool finite(const Element& e)
{
    for (double v : {e.start.y, e.start.x, e.direction, e.length, e.k0, e.k1, e.station})
        if (!std::isfinite(v))
            return false;
    return e.length >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LandXmlRead read = read_landxml_bytes(bytes, "fuzz.xml", std::nullopt);
    if (read.error.find('\n') != std::string::npos)
        std::abort();
    if (read.error.empty() == read.model.alignments.empty())
        std::abort();
    for (const Alignment& a : read.model.alignments) {
        long pieces = 0;
        for (const Element& e : a.elements) {
            if (!finite(e))
                std::abort();
            pieces += turning_pieces(e.k0, element_rate(e), e.length) + 1;
        }
        if (pieces > piece_budget || a.elements.empty() || !(alignment_length(a) < 1e7))
            continue;
        const Element& first = a.elements.front();
        if (!(std::fabs(first.start.y) < 1e8 && std::fabs(first.start.x) < 1e8))
            continue;
        const GroundPoint p{first.start.y + 3, first.start.x - 4};
        const double reach = 50;
        const AlignmentFeet feet = alignment_feet(a, p, reach);
        for (const AlignmentFoot& f : feet.feet) {
            const Element& e = a.elements[f.index];
            if (!(f.s >= 0 && f.s <= e.length) || !(std::fabs(f.offset) <= reach))
                std::abort();
        }
    }
    return 0;
}
