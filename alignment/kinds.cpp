#include "alignment/kinds.h"

#include <cmath>

namespace foot {

namespace {

// The clothoid: f = u, f' = 1, F = u^2 / 2, no term beyond the first two of
// its turning's series but D_1 = 1.
double clothoid_shape(double u) { return u; }
double clothoid_slope(double) { return 1; }
double clothoid_turned(double u) { return 0.5 * u * u; }
double clothoid_bend(double r) { return 0.5 * r * r; }

constexpr KindLaw clothoid_law{clothoid_shape, clothoid_slope, clothoid_turned, clothoid_bend, 1, false};

// The colours of the pictures, one a kind.
constexpr KindDescription descriptions[] = {
    {ElementKind::line, KindRole::line, "line", nullptr, nullptr, "#2c3e91", "line", nullptr},
    {ElementKind::arc, KindRole::arc, "arc", nullptr, nullptr, "#762a83", "arc", nullptr},
    {ElementKind::clothoid, KindRole::transition, "clothoid", "clothoid", nullptr, "#35978f", "clothoid",
     &clothoid_law},
};

}  // namespace

const KindDescription& describe(ElementKind kind)
{
    for (const KindDescription& d : descriptions)
        if (d.kind == kind)
            return d;
    return descriptions[0];
}

std::optional<ElementKind> kind_of_spiral(std::string_view spi_type)
{
    for (const KindDescription& d : descriptions) {
        if (d.spi_type != nullptr && spi_type == d.spi_type)
            return d.kind;
        if (d.reversed_spi_type != nullptr && spi_type == d.reversed_spi_type)
            return d.kind;
    }
    return std::nullopt;
}

double law_curvature(const KindLaw& law, double k0, double k1, double u)
{
    return k0 + (k1 - k0) * law.shape(u);
}

double law_turning(const KindLaw& law, double k0, double k1, double length, double s)
{
    return k0 * s + (k1 - k0) * length * law.turned(s / length);
}

}  // namespace foot
