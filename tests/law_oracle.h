// A reference for transitions of every law at quadruple precision
// (__float128): the laws as the issue of IFC 4.3 writes them, their turning
// integrated by hand into closed forms written here again in quad, and the
// position the 16-point Gauss-Legendre rule (its nodes found here by Newton's
// method on the Legendre polynomial, in quad) on 64 steps of the element,
// each half of a Helmert curve apart. It shares no code with the engine.
//
//   law_k      curvature at s
//   law_at     offset (y, x), direction and curvature at s in [0, L]
//   law_feet   every foot of P on [0, L]: a dense scan of g, refined by
//              bisection at each change of sign; two feet within one step
//              of the scan (near a double foot, |1 - k n| small) it misses,
//              which a test reads from the conditioning it reports
#pragma once

#include "alignment/model.h"

#include <quadmath.h>

#include <array>
#include <vector>

namespace law_oracle {

using Q = __float128;
using foot::ElementKind;

inline const Q pi_q = 4 * atanq(Q(1));

// f and its integral F in quad, u in [0, 1].
inline Q shape(ElementKind kind, Q u)
{
    switch (kind) {
    case ElementKind::bloss:
        return 3 * u * u - 2 * u * u * u;
    case ElementKind::cosine:
        return (1 - cosq(pi_q * u)) / 2;
    case ElementKind::sine:
        return u - sinq(2 * pi_q * u) / (2 * pi_q);
    case ElementKind::helmert:
        return u <= Q(0.5) ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
    case ElementKind::viennese:
        return 35 * powq(u, 4) - 84 * powq(u, 5) + 70 * powq(u, 6) - 20 * powq(u, 7);
    default:
        return u;
    }
}

inline Q turned(ElementKind kind, Q u)
{
    switch (kind) {
    case ElementKind::bloss:
        return powq(u, 3) - powq(u, 4) / 2;
    case ElementKind::cosine:
        return u / 2 - sinq(pi_q * u) / (2 * pi_q);
    case ElementKind::sine:
        return u * u / 2 + (cosq(2 * pi_q * u) - 1) / (4 * pi_q * pi_q);
    case ElementKind::helmert:
        return u <= Q(0.5) ? 2 * powq(u, 3) / 3 : Q(1) / 12 + (u - Q(0.5)) - (Q(1) / 12 - 2 * powq(1 - u, 3) / 3);
    case ElementKind::viennese:
        return 7 * powq(u, 5) - 14 * powq(u, 6) + 10 * powq(u, 7) - Q(5) / 2 * powq(u, 8);
    default:
        return u * u / 2;
    }
}

struct Gauss {
    std::array<Q, 16> x, w;
};

// The 16-point rule on [-1, 1]: the roots of P_16 by Newton from Chebyshev's
// guesses, the weights 2 / ((1 - x^2) P'(x)^2).
inline const Gauss& gauss()
{
    static const Gauss rule = [] {
        Gauss g{};
        const int n = 16;
        for (int i = 0; i < n; ++i) {
            Q x = cosq(pi_q * (i + Q(0.75)) / (n + Q(0.5)));
            Q dp = 0;
            for (int it = 0; it < 100; ++it) {
                Q p0 = 1, p1 = x;
                for (int k = 2; k <= n; ++k) {
                    const Q p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (x * p1 - p0) / (x * x - 1);
                const Q dx = p1 / dp;
                x -= dx;
                if (fabsq(dx) < Q(1e-33))
                    break;
            }
            g.x[i] = x;
            g.w[i] = 2 / ((1 - x * x) * dp * dp);
        }
        return g;
    }();
    return rule;
}

struct State {
    Q y, x, theta, k;
};

inline Q law_k(const foot::Element& e, Q s)
{
    const Q L = e.length;
    return Q(e.k0) + (Q(e.k1) - Q(e.k0)) * shape(e.kind, s / L);
}

inline Q law_theta(const foot::Element& e, Q s)
{
    const Q L = e.length;
    return Q(e.direction) + Q(e.k0) * s + (Q(e.k1) - Q(e.k0)) * L * turned(e.kind, s / L);
}

// The integral of exp(i theta) over [a, b] in `steps` steps of the rule.
inline void integrate(const foot::Element& e, Q a, Q b, int steps, Q& re, Q& im)
{
    const Gauss& g = gauss();
    const Q h = (b - a) / steps;
    for (int j = 0; j < steps; ++j) {
        const Q mid = a + (j + Q(0.5)) * h;
        for (int i = 0; i < 16; ++i) {
            const Q t = law_theta(e, mid + h / 2 * g.x[i]);
            re += h / 2 * g.w[i] * cosq(t);
            im += h / 2 * g.w[i] * sinq(t);
        }
    }
}

// From the state at a to b, in steps of at most L / 64, Helmert's two
// halves apart.
inline State advance(const foot::Element& e, const State& from, Q a, Q b)
{
    const Q L = e.length;
    Q re = from.x, im = from.y;
    const auto run = [&](Q lo, Q hi) {
        if (!(hi > lo))
            return;
        const int steps = static_cast<int>(ceilq(64 * (hi - lo) / L));
        integrate(e, lo, hi, steps < 1 ? 1 : steps, re, im);
    };
    if (e.kind == ElementKind::helmert && a < L / 2 && b > L / 2) {
        run(a, L / 2);
        run(L / 2, b);
    } else {
        run(a, b);
    }
    return State{im, re, law_theta(e, b), law_k(e, b)};
}

inline State law_at(const foot::Element& e, Q s)
{
    return advance(e, State{0, 0, law_theta(e, 0), law_k(e, 0)}, 0, s);
}

struct Foot {
    Q s, n, conditioning;  // 1 - k n
};

inline void measure(const State& c, Q py, Q px, Q& g, Q& n)
{
    const Q dx = px - c.x, dy = py - c.y;
    g = dx * cosq(c.theta) + dy * sinq(c.theta);
    n = dy * cosq(c.theta) - dx * sinq(c.theta);
}

// The states of a dense scan of the element, which every point's scan reads.
struct Scan {
    const foot::Element* e;
    std::vector<State> states;  // at L i / samples
};

inline Scan scan_of(const foot::Element& e, int samples = 800)
{
    Scan scan{&e, std::vector<State>(samples + 1)};
    const Q L = e.length;
    scan.states[0] = law_at(e, 0);
    for (int i = 1; i <= samples; ++i)
        scan.states[i] = advance(e, scan.states[i - 1], L * (i - 1) / samples, L * i / samples);
    return scan;
}

// Every foot on [0, L] of P at offset (py, px) from the start: g on the
// scan, each change of sign bisected to a thousandth of a step, then Newton
// (g' = -1 + k n) from there, each evaluation carried from the scan's state;
// a Newton step longer than the scan's own ends it.
inline std::vector<Foot> law_feet(const Scan& scan, Q py, Q px)
{
    const foot::Element& e = *scan.e;
    const std::vector<State>& st = scan.states;
    const int samples = static_cast<int>(st.size()) - 1;
    std::vector<Foot> out;
    const Q L = e.length;
    std::vector<Q> g(samples + 1);
    Q n;
    for (int i = 0; i <= samples; ++i)
        measure(st[i], py, px, g[i], n);
    const auto foot_at = [&](const State& c, Q s) {
        Q gs, ns;
        measure(c, py, px, gs, ns);
        out.push_back(Foot{s, ns, 1 - c.k * ns});
    };
    // The state at s, carried forward from the scan's last state before it.
    const auto state_at = [&](Q s) {
        int j = static_cast<int>(floorq(s * samples / L));
        j = j < 0 ? 0 : j > samples ? samples : j;
        return advance(e, st[j], L * j / samples, s);
    };
    for (int i = 0; i < samples; ++i) {
        const Q a = L * i / samples;
        if (g[i] == 0) {
            foot_at(st[i], a);
            continue;
        }
        if ((g[i] > 0) != (g[i + 1] > 0) && g[i + 1] != 0) {
            Q lo = a, hi = L * (i + 1) / samples;
            const bool up = g[i] < 0;
            for (int k = 0; k < 10; ++k) {
                const Q mid = (lo + hi) / 2;
                Q gm;
                measure(advance(e, st[i], a, mid), py, px, gm, n);
                ((gm < 0) == up ? lo : hi) = mid;
            }
            Q s = (lo + hi) / 2;
            for (int k = 0; k < 12; ++k) {
                const State c = state_at(s);
                Q gs, ns;
                measure(c, py, px, gs, ns);
                const Q dg = -1 + c.k * ns;
                const Q next = s - gs / dg;
                // Newton stays on this foot: within the scan's step of it.
                if (!(fabsq(next - s) <= L / samples))
                    break;
                const bool done = fabsq(next - s) <= Q(1e-30) * (L + fabsq(s));
                s = next;
                if (done)
                    break;
            }
            foot_at(state_at(s), s);
        }
    }
    if (g[samples] == 0)
        foot_at(st[samples], L);
    return out;
}

inline std::vector<Foot> law_feet(const foot::Element& e, Q py, Q px, int samples = 800)
{
    return law_feet(scan_of(e, samples), py, px);
}

}  // namespace law_oracle
