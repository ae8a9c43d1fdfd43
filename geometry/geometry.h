// Geometry kernel: plane transforms and the clothoid point, as pure functions
// that return their record by value.
//
//   wl_henkan  world point -> local frame          returns Henkan {x, y}
//   lw_henkan  local point -> world                 returns Henkan {x, y}
//   pola       vector -> angle and length           returns Pol {a, l, x, y}
//   rec        angle and length -> vector           returns Pol: x, y new, a, l kept
//   clothoid   point of the clothoid at arc length  returns Cloth (all eight fields,
//                                                   or six and the previous xm, dr)
//
// Angles are radians, counter-clockwise from +x; a frame of angle a has its
// x axis along a and its y axis along a + pi/2.
//
// The order of operations of every formula here is frozen: regrouping one
// product or quotient changes last bits of the answers, and the answers are
// promised bit for bit on every build (tests/geometry_test.cpp pins them).
#pragma once

namespace foot {

// pi with the bits of atan2(0, -1).
inline constexpr double pi = 0x1.921fb54442d18p+1;

struct Henkan {
    double x, y;
};

struct Pol {
    double a, l, x, y;
};

// A point of the clothoid in its own frame: origin where the curvature is
// zero, x along the tangent there, bending towards +y.
struct Cloth {
    double a;   // parameter A
    double l;   // arc length L
    double r;   // radius of curvature A*A/L
    double t;   // tangent angle tau = L*L/(2*A*A)
    double x;   // X of the point
    double y;   // Y of the point
    double xm;  // abscissa of the centre of curvature
    double dr;  // shift of the osculating circle from the main tangent
};

// World point (x, y) in the frame with origin (x0, y0) and x axis along a.
Henkan wl_henkan(double a, double x0, double y0, double x, double y);
// Local point (x, y) of that frame back in world coordinates.
Henkan lw_henkan(double a, double x0, double y0, double x, double y);

// The same two with a frame's sines and cosines computed once for many
// points; the bits are those of the calls above.
struct Turn {
    double cos_a, sin_a;  // what wl_henkan reads of a
};
struct Frame {
    Turn turn;
    double cos_minus_a, sin_minus_a;  // what lw_henkan reads of a, as it is written
};
Turn turn(double a);
Frame frame(double a);
Henkan wl_henkan(const Turn& f, double x0, double y0, double x, double y);
Henkan lw_henkan(const Frame& f, double x0, double y0, double x, double y);

// Polar form of the vector (x, y); the angle of a vector with y = 0 is 0 or pi.
Pol pola(double x, double y);
// Rectangular form of length l along angle a; a and l of the record pol are
// kept. It completes the pair with pola; the tool itself never calls it.
Pol rec(const Pol& pol, double l, double a);

// The clothoid point for parameter a and arc length l. With a or l zero it is
// the degenerate point: a, l, r, t, x, y are 0 and xm, dr those of previous.
Cloth clothoid(double a, double l, const Cloth& previous);

// The series for X/L and Y/L at tangent angle t; passes counts the terms.
// Stops on the first term of size at most 1e-8, or on a term that is no
// longer finite, so it ends for every t.
struct Series {
    double x, y;
    int passes;
};
Series clothoid_series(double t);

}  // namespace foot
