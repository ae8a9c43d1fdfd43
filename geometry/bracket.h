// The zeros of a function along an interval, from pieces whose ends hold
// its value g and slope g'.
//
//   settle_pieces  (search, stack, floor) -> false when the search's guard
//                  stopped it: every piece on the stack settled, each by
//   narrow         (search, a, b, fallback, done) -> the one zero of a piece
//                  where g changes sign, by Newton kept in the bracket
//
//   a piece [a, b], G = sigma g      settle_pieces
//   -------------------------------  -------------------------------------
//   out of the search's reach        passed over
//   G changes sign across it         search.one_zero(a, b): one zero
//   G < 0 at both ends               none
//   G > 0, positive_inside(a, b)     none (the caller's bound, its proof)
//   G > 0 otherwise                  halved at its middle m (halved(m));
//                                    shorter than floor, a G(m) within the
//                                    search's rounding is double_zero(m)
//
// The signs are those just beside each end (sign_beside): a zero end counts
// by its slope, a double zero as positive. What holds at most how many
// zeros, and why, is the caller's: it gives the bound, the rounding, the
// guard and the reach. Pieces are settled last in first out, the left half
// first.
//
// narrow starts at the middle of the bracket, or at start where that lies
// strictly inside it (a foot known roughly: Newton from there takes a step or
// two). Each evaluation narrows the
// bracket to the side of the zero; the next is Newton's step from it when
// that lies strictly inside, else (Fallback::false_position) the false
// position between the bracket's ends, which lands beside a zero near an
// end where Newton from inside overshoots it time after time, or halving
// when the false position was the step before too; Fallback::halving halves
// at once. It ends on an exact zero, or where done says: here (the node and
// bracket as they stand) or after the next evaluation.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace foot {

// The sign of g just right (side +1) or left (side -1) of a point where g
// and its slope dg are given; a double zero counts as positive (a minimum).
int sign_beside(double g, double dg, int side);

enum class Fallback { false_position, halving };

struct Narrowing {
    double lo, hi;      // the bracket
    double g_lo, g_hi;  // g at its ends
    int sign_lo;        // the sign just right of lo
    bool fell_back;     // the last step was the false position
};

Narrowing narrowing(double lo, double g_lo, double dg_lo, double hi, double g_hi);

// Takes g and dg at x, inside the bracket: narrows it to the side of the
// zero and gives the next point, strictly inside it where there is room.
double narrow_step(Narrowing& n, double x, double g, double dg, Fallback fallback);

enum class Stop { no, here, after_next };

template <class Node>
struct Narrowed {
    Node last;       // the last node evaluated
    double lo, hi;   // the bracket, as narrowed up to the node before it
    bool exact;      // g(last) == 0: lo == hi == its place
};

// search.at(x) -> Node; search.where, g, dg of a Node. done(step, narrowing,
// node, x, next) after each step, counted from 0, node the one at x.
template <class Search, class Node, class Done>
Narrowed<Node> narrow(Search& s, const Node& a, const Node& b, Fallback fallback, Done done, double start = NAN)
{
    Narrowing n = narrowing(s.where(a), s.g(a), s.dg(a), s.where(b), s.g(b));
    double x = start > n.lo && start < n.hi ? start : 0.5 * (n.lo + n.hi);
    Node node = s.at(x);
    for (int step = 0;; ++step) {
        if (s.g(node) == 0)
            return Narrowed<Node>{node, x, x, true};
        const double next = narrow_step(n, x, s.g(node), s.dg(node), fallback);
        const Stop stop = done(step, n, node, x, next);
        if (stop == Stop::here)
            return Narrowed<Node>{node, n.lo, n.hi, false};
        x = next;
        node = s.at(x);
        if (stop == Stop::after_next)
            return Narrowed<Node>{node, n.lo, n.hi, false};
    }
}

template <class Node>
struct Piece {
    Node a, b;
};

// The pieces still to settle, last in first out: in place while they fit
// (a piece halved fewer than Inline times), then spilled over.
template <class Node, std::size_t Inline = 40>
class PieceStack {
public:
    bool empty() const { return size_ == 0; }
    void push(const Piece<Node>& q)
    {
        if (size_ < Inline)
            near_[size_] = q;
        else
            spill_.push_back(q);
        ++size_;
    }
    Piece<Node> pop()
    {
        --size_;
        if (size_ < Inline)
            return near_[size_];
        const Piece<Node> q = spill_.back();
        spill_.pop_back();
        return q;
    }

private:
    std::array<Piece<Node>, Inline> near_;
    std::size_t size_ = 0;
    std::vector<Piece<Node>> spill_;
};

// search: at, where, g, dg as for narrow; sigma(); rounding(); stopped();
// out_of_reach(a, b); positive_inside(a, b) (of G); one_zero(a, b);
// double_zero(m); halved(m).
template <class Search, class Node>
bool settle_pieces(Search& s, PieceStack<Node>& stack, double floor)
{
    while (!stack.empty()) {
        if (s.stopped())
            return false;
        const Piece<Node> q = stack.pop();
        if (s.out_of_reach(q.a, q.b))
            continue;
        const int sigma = s.sigma();
        const int sa = sign_beside(sigma * s.g(q.a), sigma * s.dg(q.a), 1);
        const int sb = sign_beside(sigma * s.g(q.b), sigma * s.dg(q.b), -1);
        if (sa != sb) {
            s.one_zero(q.a, q.b);
            continue;
        }
        if (sa < 0 || s.positive_inside(q.a, q.b))
            continue;
        const Node mid = s.at(0.5 * (s.where(q.a) + s.where(q.b)));
        if (s.where(q.b) - s.where(q.a) < floor) {
            if (sigma * s.g(mid) <= s.rounding())
                s.double_zero(mid);
            continue;
        }
        s.halved(mid);
        stack.push(Piece<Node>{mid, q.b});
        stack.push(Piece<Node>{q.a, mid});
    }
    return true;
}

// settle_pieces of the one piece [a, b], settled at once where its ends
// decide it (out of reach, one zero, none), else through the stack: the same
// zeros, without the piece's trip through the stack where it needs none.
template <class Search, class Node, std::size_t Inline>
bool settle_piece(Search& s, const Node& a, const Node& b, PieceStack<Node, Inline>& stack, double floor)
{
    if (s.stopped())
        return false;
    if (s.out_of_reach(a, b))
        return true;
    const int sigma = s.sigma();
    const int sa = sign_beside(sigma * s.g(a), sigma * s.dg(a), 1);
    const int sb = sign_beside(sigma * s.g(b), sigma * s.dg(b), -1);
    if (sa != sb) {
        s.one_zero(a, b);
        return true;
    }
    if (sa < 0)
        return true;
    stack.push(Piece<Node>{a, b});
    return settle_pieces(s, stack, floor);
}

}  // namespace foot
