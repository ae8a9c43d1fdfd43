// Feet in order of station, those that lie together counted once.
//
//   sort_and_merge  (feet, order, station, within, prefer) -> the count kept
//
//   feet as given             what is kept, at the front
//   ------------------------  --------------------------------------------
//   any order                 stably sorted by order (ties keep their order)
//   a foot within `within`    merged into the one kept before it: that one
//   of the one kept before    stays, unless prefer(foot, kept) says the foot
//                             replaces it (the next foot is then measured
//                             from the foot that replaced it)
//   farther than that         kept, the next one measured from it
//   station NaN               never merged
//
// A merge is measured from the foot kept, not from the foot before: feet
// spread along more than `within` in steps shorter than it make more than
// one. A caller that means "closer than d" passes the double below d.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace foot {

// Below this many feet, insertion: std::stable_sort orders that many the
// same way, and feet are seldom more than three.
inline constexpr std::size_t insertion_sorted = 16;

template <class Foot, class Order>
void sort_feet(std::span<Foot> feet, Order order)
{
    if (feet.size() > insertion_sorted) {
        std::stable_sort(feet.begin(), feet.end(), order);
        return;
    }
    for (std::size_t i = 1; i < feet.size(); ++i) {
        const Foot f = feet[i];
        std::size_t j = i;
        for (; j > 0 && order(f, feet[j - 1]); --j)
            feet[j] = feet[j - 1];
        feet[j] = f;
    }
}

template <class Foot, class Order, class Station, class Prefer>
std::size_t sort_and_merge(std::span<Foot> feet, Order order, Station station, double within, Prefer prefer)
{
    sort_feet(feet, order);
    std::size_t kept = 0;  // feet[0, kept) are merged
    for (std::size_t i = 0; i < feet.size(); ++i) {
        if (kept > 0 && station(feet[i]) - station(feet[kept - 1]) <= within) {
            if (prefer(feet[i], feet[kept - 1]))
                feet[kept - 1] = feet[i];
            continue;
        }
        feet[kept++] = feet[i];
    }
    return kept;
}

}  // namespace foot
