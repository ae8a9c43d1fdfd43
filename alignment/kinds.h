// Every kind of element, described once: the one place that knows the kinds.
//
//   describe        kind -> KindDescription: its role, its law, its names
//   kind_of_spiral  a LandXML spiType -> the kind it reads as, or none
//
//   kind        role        law f(u), u = s / L             spiType         row word
//   line        line        (curvature 0)                   (<Line>)        line
//   arc         arc         (curvature constant)            (<Curve>)       arc
//   clothoid    transition  u                               clothoid        clothoid
//   bloss       transition  3u^2 - 2u^3                     bloss           bloss
//                                                           revBloss
//   cosine      transition  (1 - cos pi u) / 2              cosine          cosine
//                                                           revCosine
//   sine        transition  u - sin(2 pi u) / (2 pi)        sinusoid        sine
//                                                           revSinusoid
//   helmert     transition  2u^2 (u <= 1/2),                biquadratic     helmert
//                           1 - 2(1 - u)^2 (u > 1/2)        revBiquadratic
//   viennese    transition  35u^4 - 84u^5 + 70u^6 - 20u^7   weinerBogen     viennese
//
// The other spiTypes of LandXML 1.2 (cubic, cubicParabola, japaneseCubic,
// sineHalfWave, biquadraticParabola, radioid: curves defined along the
// tangent, or not defined by the schema) read as no kind.
//
// A transition from curvature k0 to k1 over length L has curvature
//     k(s) = k0 + (k1 - k0) f(s / L)
// and turns by
//     theta(s) - theta(0) = k0 s + (k1 - k0) L F(s / L),  F(u) = integral of f over [0, u],
// F in closed form (KindLaw::turned). The laws are those of IFC 4.3
// (IfcAlignmentHorizontalSegmentTypeEnum: CLOTHOID, BLOSSCURVE, COSINECURVE,
// SINECURVE, HELMERTCURVE, VIENNESEBEND), written along the arc, u = s / L.
// The Viennese bend is taken without its terms of cant and of the height of
// the centre of gravity, which a horizontal file doesn't carry. LandXML 1.2
// names them in spiType and defines none: its radii and length are read
// as IFC's curvature law between them.
//
// What every law shares, and what the engine rests on (alignment/element.h,
// alignment/element_feet.h, alignment/bounds.h):
//   f(0) = 0, f(1) = 1, and f(u) + f(1 - u) = 1, so F(1) = 1/2: a transition
//     turns by (k0 + k1) L / 2 whatever its law, and a reversed one (the
//     rev* types) is the same law with its radii as written;
//   f' >= 0 on [0, 1], rising on [0, 1/2] and falling on [1/2, 1] (the
//     clothoid's is 1 throughout): the curvature is monotone, its largest
//     |k| on a piece without an inflection is at an end, its rate
//     k' = (k1 - k0) f'(u) / L lies between its values at the piece's ends
//     and, where the piece holds u = 1/2, the peak f'(1/2) (KindLaw::slope_peak);
//   the turning is analytic on [0, 1] but for Helmert's, whose f'' jumps at
//     u = 1/2: its evaluation cuts it there (KindLaw::cut_at_half);
//   the derivative bound D_j >= max |f^(j)| on [0, 1] that the piece count
//     of the evaluation takes (KindLaw::bend, alignment/integral.h).
// The clothoid keeps the rule of its own (alignment/integral.h), or where
// it starts or ends at zero curvature and turns at most a right angle, the
// unit clothoid's series (alignment/element.h); the other transitions take
// the same Gauss-Legendre rule on their own turning.
#pragma once

#include "alignment/model.h"

#include <optional>
#include <string_view>

namespace foot {

// What an element is, for everything that treats the kinds alike.
enum class KindRole { line, arc, transition };

struct KindLaw {
    double (*shape)(double u);   // f
    double (*slope)(double u);   // f'
    double (*turned)(double u);  // F, the integral of f over [0, u]
    // F at m - d1, m - d0, m + d0, m + d1 at once (a rule's nodes about its middle m)
    void (*turned4)(double m, double d0, double d1, double (&F)[4]);
    // The bound B(r) >= sum over j >= 2 of D_(j-1) r^j / j!, D_j >= max |f^(j)|
    // on [0, 1] (on each half for Helmert's): the part of the turning's
    // Taylor series beyond its first term, for the piece count.
    double (*bend)(double r);
    void (*derivatives)(double u, double (&f)[3]);  // f', f'', f''' at u
    double slope_peak;  // f'(1/2), the largest f'
    double curve_peak;  // D_2 >= max |f''| on [0, 1] (on each half for Helmert's)
    double twist_peak;  // D_3 >= max |f'''|
    double fourth_peak; // D_4 >= max |f''''|
    bool cut_at_half;   // the law changes its formula at u = 1/2
    bool linear;        // f = u: the clothoid's own rule evaluates it
};

struct KindDescription {
    ElementKind kind;
    KindRole role;
    const char* word;              // in the rows (--elements)
    const char* spi_type;          // LandXML's spiType, for a transition
    const char* reversed_spi_type; // its rev* name, read as the same law
    const char* colour;            // in pictures
    const char* picture_name;      // in the pictures' legend
    const KindLaw* law;            // a transition's f; none for a line or an arc
};

const KindDescription& describe(ElementKind kind);

// The kinds, in order, for whatever lists them all.
inline constexpr ElementKind all_kinds[] = {ElementKind::line,   ElementKind::arc,    ElementKind::clothoid,
                                            ElementKind::bloss,  ElementKind::cosine, ElementKind::sine,
                                            ElementKind::helmert, ElementKind::viennese};

std::optional<ElementKind> kind_of_spiral(std::string_view spi_type);

// The curvature and the turning of a transition at u = s / L, by its law:
// k0 + (k1 - k0) f(u) and k0 s + (k1 - k0) L F(u).
double law_curvature(const KindLaw& law, double k0, double k1, double u);
double law_turning(const KindLaw& law, double k0, double k1, double length, double s);
// law_turning at mid - d1, mid - d0, mid + d0, mid + d1 at once, to a unit or
// two of the last place: what a rule's nodes take.
void law_turnings(const KindLaw& law, double k0, double k1, double length, double mid, double d0, double d1,
                  double (&phi)[4]);

}  // namespace foot
