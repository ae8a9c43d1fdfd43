#include "alignment/kinds.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace foot {

namespace {

constexpr double pi = 3.14159265358979323846;

// Each law: f, f', F and the bound B(r) of its turning's series beyond the
// first term (alignment/kinds.h), from D_j >= max |f^(j)| on [0, 1].

// The clothoid: f = u, D_1 = 1 and nothing beyond.
double clothoid_shape(double u) { return u; }
double clothoid_slope(double) { return 1; }
void clothoid_derivatives(double, double (&f)[3]) { f[0] = 1, f[1] = 0, f[2] = 0; }
double clothoid_turned(double u) { return 0.5 * u * u; }
double clothoid_bend(double r) { return 0.5 * r * r; }

// Bloss: f' = 6u (1 - u), D_1 = 3/2, D_2 = 6 (f'' = 6 - 12u), D_3 = 12.
double bloss_shape(double u) { return u * u * (3 - 2 * u); }
double bloss_slope(double u) { return 6 * u * (1 - u); }
void bloss_derivatives(double u, double (&f)[3]) { f[0] = 6 * u * (1 - u), f[1] = 6 - 12 * u, f[2] = -12; }
double bloss_turned(double u) { return u * u * u * (1 - 0.5 * u); }
double bloss_bend(double r) { return r * r * (1.5 / 2 + r * (6.0 / 6 + r * 12.0 / 24)); }

// Cosine: f = sin^2(pi u / 2), f^(j) = (pi^j / 2) (a sine or cosine), so
// D_j = pi^j / 2 and B(r) = (e^(pi r) - 1 - pi r) / (2 pi), the tail
// summed by expm1 less its first term.
double cosine_shape(double u)
{
    const double h = std::sin(0.5 * pi * u);
    return h * h;
}
double cosine_slope(double u) { return 0.5 * pi * std::sin(pi * u); }
void cosine_derivatives(double u, double (&f)[3])
{
    const double s = std::sin(pi * u), c = std::cos(pi * u);
    f[0] = 0.5 * pi * s, f[1] = 0.5 * pi * pi * c, f[2] = -0.5 * pi * pi * pi * s;
}
double cosine_turned(double u) { return 0.5 * u - std::sin(pi * u) / (2 * pi); }
double cosine_bend(double r) { return (std::expm1(pi * r) - pi * r) / (2 * pi); }

// Sine (Klein): f' = 1 - cos 2 pi u, D_1 = 2, D_j = (2 pi)^(j - 1) beyond:
// B(r) = r^2 + (e^(2 pi r) - 1 - 2 pi r - (2 pi r)^2 / 2) / (2 pi)^2.
double sine_shape(double u) { return u - std::sin(2 * pi * u) / (2 * pi); }
double sine_slope(double u)
{
    const double h = std::sin(pi * u);
    return 2 * h * h;
}
void sine_derivatives(double u, double (&f)[3])
{
    const double s = std::sin(2 * pi * u), c = std::cos(2 * pi * u);
    f[0] = 1 - c, f[1] = 2 * pi * s, f[2] = 4 * pi * pi * c;
}
double sine_turned(double u)
{
    const double h = std::sin(pi * u);
    return 0.5 * u * u - (h * h) / (2 * pi * pi);  // (cos 2 pi u - 1) / (4 pi^2)
}
double sine_bend(double r)
{
    const double x = 2 * pi * r;
    return r * r + (std::expm1(x) - x - 0.5 * x * x) / (4 * pi * pi);
}

// Helmert (biquadratic), on each half: f' = 4u or 4 (1 - u), D_1 = 2,
// D_2 = 4 and nothing beyond.
double helmert_shape(double u)
{
    if (u <= 0.5)
        return 2 * u * u;
    const double v = 1 - u;
    return 1 - 2 * v * v;
}
double helmert_slope(double u) { return u <= 0.5 ? 4 * u : 4 * (1 - u); }
void helmert_derivatives(double u, double (&f)[3]) { f[0] = helmert_slope(u), f[1] = u <= 0.5 ? 4 : -4, f[2] = 0; }
double helmert_turned(double u)
{
    if (u <= 0.5)
        return (2.0 / 3) * u * u * u;
    const double v = 1 - u;
    return u - 0.5 + (2.0 / 3) * v * v * v;
}
double helmert_bend(double r) { return r * r * (2.0 / 2 + r * 4.0 / 6); }

// The Viennese bend: f' = 140 u^3 (1 - u)^3 = 140 (1/4 - v^2)^3 with
// v = u - 1/2, = 35/16 - (105/4) v^2 + 105 v^4 - 140 v^6. Its j-th
// derivative is bounded on |v| <= 1/2 by the sum of |coefficient| i! / (i -
// j + 1)! 2^-(i - j + 1): D_1 .. D_7 = 17.5, 105, 630, 3360, 15120, 50400,
// 100800 (f^(8) = 0).
double viennese_shape(double u)
{
    if (u > 0.5)
        return 1 - viennese_shape(1 - u);  // point-symmetric, and without the cancellation near 1
    const double u2 = u * u;
    return u2 * u2 * (35 + u * (-84 + u * (70 - 20 * u)));
}
double viennese_slope(double u)
{
    const double p = u * (1 - u);
    return 140 * p * p * p;
}
// With p = u (1 - u) in [0, 1/4] and q = 1 - 2u, q^2 = 1 - 4p:
// f' = 140 p^3, f'' = 420 p^2 q, f''' = 840 p (q^2 - p) = 840 p (1 - 5p),
// f'''' = 840 q (1 - 10p). Their largest: |f''| = 420 p^2 sqrt(1 - 4p),
// greatest at p = 1/5, 16.8 / sqrt 5 < 7.52 (D_2); |f'''| at p = 1/4
// (u = 1/2), 52.5 (D_3, 42 at p = 1/10 the other way); |f''''| at u = 0 or
// 1, 840 (D_4: |q| <= 1, and where |1 - 10p| > 1, p > 1/5, |q| < 0.45).
void viennese_derivatives(double u, double (&f)[3])
{
    const double p = u * (1 - u), q = 1 - 2 * u;
    f[0] = 140 * p * p * p, f[1] = 420 * p * p * q, f[2] = 840 * p * (q * q - p);
}
double viennese_turned(double u)
{
    const double u2 = u * u;
    return u2 * u2 * u * (7 + u * (-14 + u * (10 - 2.5 * u)));
}
double viennese_bend(double r)
{
    constexpr double d[7] = {17.5, 105, 630, 3360, 15120, 50400, 100800};
    double sum = 0, power = r, factorial = 1;
    for (int j = 2; j <= 8; ++j) {
        power *= r;
        factorial *= j;
        sum += d[j - 2] * power / factorial;
    }
    return sum;
}

// F at four places about a middle, F inlined.
template <double (*F)(double)>
void four(double m, double d0, double d1, double (&out)[4])
{
    out[0] = F(m - d1), out[1] = F(m - d0), out[2] = F(m + d0), out[3] = F(m + d1);
}

// sin(x - y1), sin(x - y0), sin(x + y0), sin(x + y1) by the angle sums,
// sin and cos of y within 0.2 by their series: to sin's term in y^11 and
// cos's in y^12, leaving below 1e-18 of either.
void sines_about(double x, double y0, double y1, double (&out)[4])
{
    constexpr double small = 0.2;
    if (!(std::fabs(y0) <= small && std::fabs(y1) <= small)) {
        out[0] = std::sin(x - y1), out[1] = std::sin(x - y0), out[2] = std::sin(x + y0), out[3] = std::sin(x + y1);
        return;
    }
    const auto sin_small = [](double y) {
        const double z = y * y;
        return y * (1 - z / 6 * (1 - z / 20 * (1 - z / 42 * (1 - z / 72 * (1 - z / 110)))));
    };
    const auto cos_small = [](double y) {
        const double z = y * y;
        return 1 - z / 2 * (1 - z / 12 * (1 - z / 30 * (1 - z / 56 * (1 - z / 90 * (1 - z / 132)))));
    };
    const double sx = std::sin(x), cx = std::cos(x);
    const double s0 = sin_small(y0), c0 = cos_small(y0), s1 = sin_small(y1), c1 = cos_small(y1);
    out[0] = sx * c1 - cx * s1, out[1] = sx * c0 - cx * s0, out[2] = sx * c0 + cx * s0, out[3] = sx * c1 + cx * s1;
}

// The cosine's and the sine's F from sin(pi u) at the four places.
void cosine_four(double m, double d0, double d1, double (&out)[4])
{
    double h[4];
    sines_about(pi * m, pi * d0, pi * d1, h);
    const double u[4] = {m - d1, m - d0, m + d0, m + d1};
    for (int i = 0; i < 4; ++i)
        out[i] = 0.5 * u[i] - h[i] / (2 * pi);
}

void sine_four(double m, double d0, double d1, double (&out)[4])
{
    double h[4];
    sines_about(pi * m, pi * d0, pi * d1, h);
    const double u[4] = {m - d1, m - d0, m + d0, m + d1};
    for (int i = 0; i < 4; ++i)
        out[i] = 0.5 * u[i] * u[i] - (h[i] * h[i]) / (2 * pi * pi);
}

// f, f', F, F at four places, the bound of the turning's series, f' to
// f''', and f'(1/2), D_2, D_3, D_4 (the comments above), then cut_at_half
// and linear.
constexpr KindLaw clothoid_law{clothoid_shape, clothoid_slope, clothoid_turned, four<clothoid_turned>,
                               clothoid_bend,  clothoid_derivatives, 1, 0, 0, 0, false, true};
constexpr KindLaw bloss_law{bloss_shape, bloss_slope, bloss_turned, four<bloss_turned>,
                            bloss_bend,  bloss_derivatives, 1.5, 6, 12, 0, false, false};
constexpr KindLaw cosine_law{cosine_shape, cosine_slope, cosine_turned, cosine_four,
                             cosine_bend,  cosine_derivatives, 0.5 * pi, 0.5 * pi * pi,
                             0.5 * pi * pi * pi, 0.5 * pi * pi * pi * pi, false, false};
constexpr KindLaw sine_law{sine_shape, sine_slope, sine_turned, sine_four,
                           sine_bend,  sine_derivatives, 2, 2 * pi, 4 * pi * pi, 8 * pi * pi * pi, false, false};
constexpr KindLaw helmert_law{helmert_shape, helmert_slope, helmert_turned, four<helmert_turned>,
                              helmert_bend,  helmert_derivatives, 2, 4, 0, 0, true, false};
constexpr KindLaw viennese_law{viennese_shape, viennese_slope, viennese_turned, four<viennese_turned>,
                               viennese_bend,  viennese_derivatives, 140.0 / 64, 7.52, 52.5, 840, false, false};

// The colours of the pictures, one a kind, told apart on white.
constexpr KindDescription descriptions[] = {
    {ElementKind::line, KindRole::line, "line", nullptr, nullptr, "#2c3e91", "line", nullptr},
    {ElementKind::arc, KindRole::arc, "arc", nullptr, nullptr, "#762a83", "arc", nullptr},
    {ElementKind::clothoid, KindRole::transition, "clothoid", "clothoid", nullptr, "#35978f", "clothoid",
     &clothoid_law},
    {ElementKind::bloss, KindRole::transition, "bloss", "bloss", "revBloss", "#b35806", "Bloss", &bloss_law},
    {ElementKind::cosine, KindRole::transition, "cosine", "cosine", "revCosine", "#1f78b4", "cosine",
     &cosine_law},
    {ElementKind::sine, KindRole::transition, "sine", "sinusoid", "revSinusoid", "#33a02c", "sine (Klein)",
     &sine_law},
    {ElementKind::helmert, KindRole::transition, "helmert", "biquadratic", "revBiquadratic", "#e31a1c",
     "Helmert (biquadratic)", &helmert_law},
    {ElementKind::viennese, KindRole::transition, "viennese", "weinerBogen", nullptr, "#e6ab02",
     "Viennese bend", &viennese_law},
};

}  // namespace

// The descriptions stand in the order of the kinds: a kind is its index.
constexpr bool in_order()
{
    for (std::size_t i = 0; i < std::size(descriptions); ++i)
        if (static_cast<std::size_t>(descriptions[i].kind) != i)
            return false;
    return true;
}
static_assert(in_order(), "one description a kind, in the kinds' order");

const KindDescription& describe(ElementKind kind)
{
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(descriptions) ? descriptions[i] : descriptions[0];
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

void law_turnings(const KindLaw& law, double k0, double k1, double length, double mid, double d0, double d1,
                  double (&phi)[4])
{
    double f[4];
    law.turned4(mid / length, d0 / length, d1 / length, f);
    const double s[4] = {mid - d1, mid - d0, mid + d0, mid + d1};
    for (int i = 0; i < 4; ++i)
        phi[i] = k0 * s[i] + (k1 - k0) * length * f[i];
}

}  // namespace foot
