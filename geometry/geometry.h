// Geometry kernel: plane transforms and the clothoid point.
//
// Every procedure leaves its result in one of three process-wide records,
// overwritten by each call; read the fields you need right after the call.
//
//   wl_henkan  world point -> local frame          writes henkan.x, henkan.y
//   lw_henkan  local point -> world                 writes henkan.x, henkan.y
//   pola       vector -> angle and length           writes pol (all four), returns pol.a
//   rec        angle and length -> vector           writes pol.x, pol.y
//   clothoid   point of the clothoid at arc length  writes cloth, returns cloth's radius
//
// Angles are radians, counter-clockwise from +x; a frame of angle a has its
// x axis along a and its y axis along a + pi/2.
#pragma once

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

extern Henkan henkan;
extern Pol pol;
extern Cloth cloth;

// World point (x, y) in the frame with origin (x0, y0) and x axis along a.
void wl_henkan(double a, double x0, double y0, double x, double y);
// Local point (x, y) of that frame back in world coordinates.
void lw_henkan(double a, double x0, double y0, double x, double y);
// Polar form of the vector (x, y); the angle of a vector with y = 0 is 0 or pi.
double pola(double x, double y);
// Rectangular form of length l along angle a; pol.a and pol.l are left alone.
void rec(double l, double a);

// Fills cloth for parameter a and arc length l and returns the radius.
// With a or l zero only a, l, r, t, x, y are set (to 0); xm and dr stay.
double clothoid(double a, double l);

// The series for X/L and Y/L at tangent angle t; returns the passes made.
// Stops on the first term of size at most 1e-8, or on a term that is no
// longer finite, so it ends for every t.
int clothoid_series(double t, double& x, double& y);
