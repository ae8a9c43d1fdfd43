// The heights a run gives its rows: which profile and cant each alignment
// takes, and the design height at a foot.
//
//   choose_heights  the alignments read, --profile NAME -> what each takes,
//                   or the one line that refuses the run
//   row_heights     an alignment's heights, an internal station and an
//                   offset -> design_z, grade and cant
//   piece_of        an alignment's heights, an internal station -> the
//                   piece of its profile there, for put_row_heights_at
//   ask_piece       the same, the piece asked of the memory ahead
//   put_row_heights_at  row_heights into a row's heights in place, from
//                   the piece
//
//   asked                 each alignment takes          refused when
//   --------------------  ----------------------------  ------------------------
//   --heights             its first <ProfAlign> (none   no alignment has one
//                         where it has none) and its
//                         <Cant>
//   --heights --profile   its profile of that name      no alignment has it
//     NAME                (<ProfAlign> or <ProfSurf>,
//                         every piece of a ground)
//   either                                              a profile or a cant
//                                                       taken that can't be
//                                                       read: its line
// A profile taken that covers none of its alignment's stations gives a
// warning, and no heights.
//
// The design height at a station and an offset: the profile's height there
// on the centreline, raised by the canted running plane's rise at the
// offset (alignment/cant.h) where the alignment has cant at that station
// (the plane as it is, however far across: no width of the track bed is
// known; a ground, <ProfSurf>, is no running plane and takes no cant);
// a road has no crossfall here: its height at any offset is the
// centreline's. Outside the profile's stations there is none (and no
// grade); outside the cant's stations no cant, and none added. The cant is
// given in the file's unit (a cant read in millimetres beside a file in
// metres, in metres).
#pragma once

#include "alignment/model.h"
#include "runs/writer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foot {

struct AlignmentHeights {
    const Profile* profile = nullptr;  // none: no design heights
    const Cant* cant = nullptr;        // none: no cant
    // The further pieces of a ground of that name (a <ProfSurf>'s
    // <PntList2D>s, the gaps between them), after profile.
    std::vector<const Profile*> more = {};
    // The profile where it alone gives the heights (no cant, no further
    // pieces, its pieces made): what put_row_heights_at takes inline. Made by
    // choose_heights.
    const Profile* alone = nullptr;
};

struct ChosenHeights {
    std::vector<AlignmentHeights> alignments;  // one for each alignment, in order
    bool cant = false;                         // some alignment has a cant: the rows have its column
    // A line for each profile taken that covers none of its alignment's
    // internal stations (its PVIs at the written stations, say): its rows
    // will have no heights.
    std::vector<std::string> warnings;
};

// file: the alignment file's name, for the refusals' lines.
std::variant<ChosenHeights, std::string> choose_heights(const std::vector<Alignment>& alignments,
                                                        const char* profile, std::string_view file);

// choose_heights for a run: the rows' style for them and each warning on
// err; empty, or the line that refuses the run.
std::string take_heights(const std::vector<Alignment>& alignments, const char* profile, std::string_view file,
                         std::FILE* err, RowStyle& style, ChosenHeights& heights);

// row_heights beyond its common case: a cant, a ground in pieces, a
// profile without its pieces, none.
RowHeights row_heights_in_full(const AlignmentHeights& heights, double internal, double offset);

// The piece of a profile alone (AlignmentHeights::alone) that holds an
// internal station; no_piece beyond the profile, or where the heights are
// more than a profile alone.
inline constexpr std::uint32_t no_piece = UINT32_MAX;

inline std::uint32_t piece_of(const AlignmentHeights& heights, double internal)
{
    const Profile* profile = heights.alone;
    if (profile == nullptr || !on_pieces(*profile, internal))
        return no_piece;
    return static_cast<std::uint32_t>(piece_at(*profile, internal));  // index_profile keeps to 32 bits
}

// piece_of, the piece asked of the memory: a batch asks for every foot's
// before it writes their rows, which find them in the cache.
inline std::uint32_t ask_piece(const AlignmentHeights& heights, double internal)
{
    const std::uint32_t piece = piece_of(heights, internal);
    if (piece != no_piece)
        __builtin_prefetch(&heights.alone->pieces[piece]);
    return piece;
}

// row_heights into a row's heights that are none yet, in place, with the
// piece piece_of gives: a batch's rows take theirs so, without a copy made
// aside and read back whole (which waits for each of its parts to be
// stored).
inline void put_row_heights_at(RowHeights& row, const AlignmentHeights& heights, std::uint32_t piece, double internal,
                               double offset)
{
    if (heights.alone == nullptr) {
        row = row_heights_in_full(heights, internal, offset);
        return;
    }
    // A profile alone, as a road's: its level, or none beyond it.
    if (piece == no_piece)
        return;
    const VerticalPiece& p = heights.alone->pieces[piece];
    const Level level = evaluate_piece(p, internal - p.start);
    row.design_z = level.z;
    row.grade = level.grade;
}

inline RowHeights row_heights(const AlignmentHeights& heights, double internal, double offset)
{
    RowHeights row;
    put_row_heights_at(row, heights, piece_of(heights, internal), internal, offset);
    return row;
}

// The profile an alignment takes and the further pieces of a ground, in
// order; empty where it takes none.
std::vector<const Profile*> profile_pieces(const AlignmentHeights& heights);

}  // namespace foot
