#include "runs/heights.h"

#include "alignment/cant.h"
#include "alignment/profile.h"

#include <algorithm>
#include <cstdio>

namespace foot {

namespace {

// The profile an alignment takes: the one named, or its first design profile.
const Profile* taken(const Alignment& a, const char* name)
{
    for (const Profile& p : a.profiles)
        if (name != nullptr ? p.name == name : !p.surface)
            return &p;
    return nullptr;
}

// Whether a profile reaches the alignment's internal stations anywhere.
bool covers(const Alignment& a, const Profile& p)
{
    if (p.elements.empty())
        return false;
    const double from = a.start_station, to = a.start_station + alignment_length(a);
    return p.elements.front().start <= to && p.elements.back().end >= from;
}

// A line for each two pieces of a ground that overlap: where they do, the
// earlier piece gives the heights.
std::vector<std::string> overlapping_pieces(const Alignment& a, const AlignmentHeights& h, std::string_view file)
{
    const std::vector<const Profile*> pieces = profile_pieces(h);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const std::vector<VerticalElement>&p = pieces[i]->elements, &q = pieces[j]->elements;
            if (p.empty() || q.empty())
                continue;
            const double from = std::max(p.front().start, q.front().start), to = std::min(p.back().end, q.back().end);
            if (!(from < to))
                continue;
            char span[96];
            std::snprintf(span, sizeof span, "%.3f to %.3f", from, to);
            lines.push_back(std::string(file) + ": the ground " + h.profile->name + " of alignment " + a.name
                            + ": its pieces " + std::to_string(i + 1) + " and " + std::to_string(j + 1)
                            + " overlap from internal station " + span + ": piece " + std::to_string(i + 1)
                            + " gives the heights there");
        }
    return lines;
}

}  // namespace

std::variant<ChosenHeights, std::string> choose_heights(const std::vector<Alignment>& alignments,
                                                        const char* profile, std::string_view file)
{
    ChosenHeights chosen;
    bool any = false;
    for (const Alignment& a : alignments) {
        AlignmentHeights h{taken(a, profile), a.cant ? &*a.cant : nullptr};
        if (h.profile != nullptr && !h.profile->error.empty())
            return h.profile->error;
        for (const Profile& p : a.profiles)
            if (h.profile != nullptr && h.profile->surface && &p != h.profile && p.surface && p.name == h.profile->name) {
                if (!p.error.empty())
                    return p.error;
                h.more.push_back(&p);
            }
        if (h.cant != nullptr && !h.cant->error.empty())
            return h.cant->error;
        if (h.cant != nullptr && h.cant->stations.empty())
            h.cant = nullptr;
        if (h.profile != nullptr && h.cant == nullptr && h.more.empty() && !h.profile->pieces.empty())
            h.alone = h.profile;
        if (!h.more.empty())
            for (std::string& line : overlapping_pieces(a, h, file))
                chosen.warnings.push_back(std::move(line));
        any = any || h.profile != nullptr;
        if (h.profile != nullptr && !covers(a, *h.profile))
            chosen.warnings.push_back(std::string(file) + ": the profile " + h.profile->name + " of alignment " + a.name
                                      + " covers none of its stations: no heights on it");
        chosen.cant = chosen.cant || h.cant != nullptr;
        chosen.alignments.push_back(h);
    }
    if (!any)
        return std::string(file) + ": "
             + (profile != nullptr ? "no alignment has a profile named \"" + std::string(profile) + "\""
                                   : std::string("no alignment has a profile (<ProfAlign>) for --heights"));
    return chosen;
}

std::string take_heights(const std::vector<Alignment>& alignments, const char* profile, std::string_view file,
                         std::FILE* err, RowStyle& style, ChosenHeights& heights)
{
    auto chosen = choose_heights(alignments, profile, file);
    if (std::string* why = std::get_if<std::string>(&chosen))
        return std::move(*why);
    heights = std::move(std::get<ChosenHeights>(chosen));
    style.heights = true;
    style.cant = heights.cant;
    for (const std::string& line : heights.warnings)
        std::fprintf(err, "clothoid-foot: warning: %s\n", line.c_str());
    return {};
}

RowHeights row_heights_in_full(const AlignmentHeights& heights, double internal, double offset)
{
    RowHeights row;
    const std::optional<double> cant = heights.cant != nullptr ? cant_at(*heights.cant, internal) : std::nullopt;
    // Written in the file's unit, as every other length of the row.
    if (cant)
        row.cant = *cant * heights.cant->to_file;
    if (heights.profile == nullptr)
        return row;
    std::optional<Level> h = level_at(*heights.profile, internal);
    for (std::size_t i = 0; !h && i < heights.more.size(); ++i)
        h = level_at(*heights.more[i], internal);
    if (!h)
        return row;
    // The ground is no running plane: the cant tilts the design alone.
    const bool canted = cant && !heights.profile->surface;
    row.design_z = h->z + (canted ? cant_rise(*heights.cant, *cant, offset) : 0.0);
    row.grade = h->grade;
    return row;
}

std::vector<const Profile*> profile_pieces(const AlignmentHeights& heights)
{
    if (heights.profile == nullptr)
        return {};
    std::vector<const Profile*> pieces{heights.profile};
    pieces.insert(pieces.end(), heights.more.begin(), heights.more.end());
    return pieces;
}

}  // namespace foot
