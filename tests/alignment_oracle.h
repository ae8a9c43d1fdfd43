// A reference for the alignment geometry at quadruple precision (__float128,
// 113-bit significand), by a method of its own: the integrand exp(i phi) of
// each short step expanded in its Taylor series, whose coefficients follow
// from f' = i phi' f, and integrated term by term. It shares nothing with the
// Gauss-Legendre rule it checks.
//
//   advance    a state (offset, tangent angle, curvature) carried a step along
//   at         the state at arc length s of an element, from its start
//   refine     the foot of P nearest a guess, by Newton's method in quad
//   scan_feet  every foot of P on an element: a dense scan of g, refined at
//              each change of sign and at each low extremum between samples
#pragma once

#include "alignment/model.h"

#include <quadmath.h>

#include <algorithm>
#include <vector>

namespace align_oracle {

using Q = __float128;

// A quad from its decimal text (no literal suffix outside GNU C++).
inline Q q(const char* text)
{
    return strtoflt128(text, nullptr);
}

inline const Q tiny_q = q("1e-40");
inline const Q golden = (3 - sqrtq(5)) / 2;

struct State {
    Q y, x;      // offset from the element's start
    Q theta, k;  // tangent angle and curvature
};

inline Q rate(const foot::Element& e)
{
    if (e.kind != foot::ElementKind::clothoid || !(e.length > 0))
        return 0;
    return (static_cast<Q>(e.k1) - static_cast<Q>(e.k0)) / static_cast<Q>(e.length);
}

inline Q curvature0(const foot::Element& e)
{
    return e.kind == foot::ElementKind::line ? 0 : static_cast<Q>(e.k0);
}

// The integral over [0, h] of exp(i (p t + q t^2)), q = c/2, by its series:
// with beta_m = b_m h^m, beta_m+1 = i (p h beta_m + c h^2 beta_m-1) / (m + 1)
// and the integral h sum beta_m / (m + 1). Steps have |p| h <= 1/4 and
// |c| h^2 <= 1/10, so the terms fall faster than 2^-m.
inline void step_integral(Q p, Q c, Q h, Q& re, Q& im)
{
    const Q ph = p * h, ch2 = c * h * h;
    Q br_prev = 0, bi_prev = 0, br = 1, bi = 0;
    Q sr = 1, si = 0;
    for (int m = 0; m < 200; ++m) {
        // i (ph beta_m + ch2 beta_m-1) / (m + 1)
        const Q ar = ph * br + ch2 * br_prev, ai = ph * bi + ch2 * bi_prev;
        const Q nr = -ai / (m + 1), ni = ar / (m + 1);
        br_prev = br;
        bi_prev = bi;
        br = nr;
        bi = ni;
        sr += br / (m + 2);
        si += bi / (m + 2);
        if (fabsq(br) + fabsq(bi) + fabsq(br_prev) + fabsq(bi_prev) < tiny_q && m > 2)
            break;
    }
    re = h * sr;
    im = h * si;
}

inline State advance(const State& from, Q c, Q length)
{
    State s = from;
    Q done = 0;
    while (done < length) {
        const Q k_max = fmaxq(fabsq(s.k), fabsq(s.k + c * (length - done)));
        Q h = length - done;
        if (k_max * h > Q(1) / 4)
            h = Q(1) / 4 / k_max;
        if (fabsq(c) * h * h > Q(1) / 10)
            h = sqrtq(Q(1) / 10 / fabsq(c));
        if (done + h > length)
            h = length - done;
        Q re, im;
        step_integral(s.k, c, h, re, im);
        const Q ct = cosq(s.theta), st = sinq(s.theta);
        s.x += ct * re - st * im;
        s.y += st * re + ct * im;
        s.theta += h * (s.k + c * h / 2);
        s.k += c * h;
        done += h;
    }
    return s;
}

inline State start(const foot::Element& e)
{
    return State{0, 0, static_cast<Q>(e.direction), curvature0(e)};
}

inline State at(const foot::Element& e, Q s)
{
    return advance(start(e), rate(e), s);
}

// g and n of P (offset from the element's start) at a state.
inline void measure(const State& c, Q py, Q px, Q& g, Q& n)
{
    const Q dx = px - c.x, dy = py - c.y;
    const Q ct = cosq(c.theta), st = sinq(c.theta);
    g = dx * ct + dy * st;
    n = dy * ct - dx * st;
}

struct OracleFoot {
    Q s, n;
    Q conditioning;  // 1 - k n: g' = -(1 - k n)
};

// Newton from a guess, each step carried from the guess's state.
inline OracleFoot refine(const foot::Element& e, Q py, Q px, Q guess)
{
    const Q c = rate(e);
    const State base = at(e, guess);
    Q s = guess;
    State here = base;
    for (int i = 0; i < 60; ++i) {
        Q g, n;
        measure(here, py, px, g, n);
        const Q dg = -1 + here.k * n;
        if (dg == 0)
            break;
        Q next = s - g / dg;
        if (fabsq(next - s) > Q(1000) + e.length)
            break;
        if (fabsq(next - s) < q("1e-30") * (1 + fabsq(s))) {
            s = next;
            break;
        }
        s = next;
        here = s >= guess ? advance(base, c, s - guess) : at(e, s);
    }
    here = at(e, s);
    Q g, n;
    measure(here, py, px, g, n);
    return OracleFoot{s, n, 1 - here.k * n};
}

struct OracleFeet {
    std::vector<OracleFoot> feet;
    bool ambiguous = false;  // g comes within 1e-9 of zero without a clear answer
};

// Every foot on [0, length] of P at offset (py, px) from the element's start.
inline OracleFeet scan_feet(const foot::Element& e, Q py, Q px, int samples = 1500)
{
    OracleFeet out;
    const Q length = e.length;
    if (!(e.length > 0))
        return out;
    const Q c = rate(e);
    std::vector<State> st(samples + 1);
    std::vector<Q> g(samples + 1), dg(samples + 1);
    st[0] = start(e);
    for (int i = 0; i <= samples; ++i) {
        if (i > 0)
            st[i] = advance(st[i - 1], c, length / samples);
        Q n;
        measure(st[i], py, px, g[i], n);
        dg[i] = -1 + st[i].k * n;
    }
    const Q h = length / samples;
    // The zero of g between samples i and i + 1, by bisection from state i.
    const auto bisect = [&](int i, Q lo, Q hi) {
        Q glo, n;
        measure(advance(st[i], c, lo - i * h), py, px, glo, n);
        for (int k = 0; k < 130; ++k) {
            const Q mid = (lo + hi) / 2;
            Q gm;
            measure(advance(st[i], c, mid - i * h), py, px, gm, n);
            if ((gm > 0) == (glo > 0))
                lo = mid;
            else
                hi = mid;
        }
        const Q s = (lo + hi) / 2;
        const State there = advance(st[i], c, s - i * h);
        Q gs, ns;
        measure(there, py, px, gs, ns);
        out.feet.push_back(OracleFoot{s, ns, 1 - there.k * ns});
    };
    for (int i = 0; i < samples; ++i) {
        const Q a = i * h, b = i == samples - 1 ? length : (i + 1) * h;
        if (g[i] == 0) {
            Q n;
            Q gg;
            measure(st[i], py, px, gg, n);
            out.feet.push_back(OracleFoot{a, n, 1 - st[i].k * n});
        } else if ((g[i] < 0) != (g[i + 1] < 0) && g[i + 1] != 0) {
            bisect(i, a, b);
        } else if ((dg[i] < 0) != (dg[i + 1] < 0) && fabsq(g[i]) < Q(1) / 100 * (1 + length)) {
            // An extremum of g between the samples, on the side of zero it
            // turns back from: golden section for it, then the two zeros.
            const Q sign = g[i] > 0 ? 1 : -1;
            Q lo = a, hi = b;
            for (int k = 0; k < 160; ++k) {
                const Q m1 = lo + (hi - lo) * golden, m2 = hi - (hi - lo) * golden;
                Q g1, g2, n;
                measure(advance(st[i], c, m1 - a), py, px, g1, n);
                measure(advance(st[i], c, m2 - a), py, px, g2, n);
                sign * g1 < sign * g2 ? hi = m2 : lo = m1;
            }
            const Q at_min = (lo + hi) / 2;
            Q least, n;
            measure(advance(st[i], c, at_min - a), py, px, least, n);
            if (sign * least < -q("1e-9")) {
                bisect(i, a, at_min);
                bisect(i, at_min, b);
            } else if (sign * least < q("1e-9")) {
                out.ambiguous = true;
            }
        }
    }
    if (g[samples] == 0) {
        Q n, gg;
        measure(st[samples], py, px, gg, n);
        out.feet.push_back(OracleFoot{length, n, 1 - st[samples].k * n});
    }
    std::sort(out.feet.begin(), out.feet.end(),
              [](const OracleFoot& x, const OracleFoot& y) { return x.s < y.s; });
    return out;
}

inline double to_double(Q v)
{
    return static_cast<double>(v);
}

}  // namespace align_oracle
