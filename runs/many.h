// What every run over many lines shares, once it knows its curve: its
// outputs found and checked before anything is read, the lines streamed
// through its worker, the rows and the picture put in place together, and
// the summary of the bad lines.
//
//   run_many(...)   returns the exit status
//   -------------   ----------------------------------------------------------
//   0               every row written; at least one line gave a point, or
//                   none was bad
//   1               an output can't be created or would replace an input or
//                   the other output; the input can't be opened or read; or
//                   every row written and every line read was bad
//   255             a write failed, or a signal stopped the run; the -o file
//                   and the picture are then left as they were
//
// After the summary, hints on standard error, one line each, where they apply:
//
//   when                                          hint
//   --------------------------------------------  --------------------------
//   every line bad; the first after the header    --decimal-comma (and the
//     gives a point with a decimal comma            delimiter, when not given)
//   every line bad; it gives a point with         --delimiter C (without it,
//     another delimiter                             for white space)
//   the points' box apart from the reach, and     --columns with y and x
//     meeting it with y and x exchanged             exchanged
//   every point 1e-4 to 1e-2 (1e2 to 1e4) times   --scale 1000 times smaller
//     the clothoid's length from its start          (larger)
//   --heights, no header and no z column, and     --columns name,y,x,z
//     the first point's line has a fourth number
#pragma once

#include "files/open.h"
#include "files/output.h"
#include "picture/svg.h"
#include "runs/stream.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace foot {

// A file the outputs may not replace, and how a message names it.
struct NamedInput {
    std::string what;  // "the point file c.txt"
    FileName name;
};

struct ManyLines {
    FileName subjects{nullptr};  // null or "-": standard input
    FileName output{nullptr};    // null: standard output
    FileName svg{nullptr};       // null: no picture
    std::vector<NamedInput> inputs;
    std::string header;  // written once the first read went well
    Reading reading;     // how lines are read, where the options say
    ColumnWords words;   // the words of a header's two numbers
    // Where every point within reach of the curve lies, in file units: for
    // the hint on exchanged northing and easting; empty: no such hint.
    Extent reach;
    // A clothoid's start and its length to the right angle in file units,
    // and --scale: for the hint on the scale; length 0: no such hint.
    struct {
        double y = 0, x = 0, length = 0, scale = 0;
    } clothoid;
    bool heights = false;  // --heights: for the hint on a z the layout reads none of
    std::string footer;    // written once the input was read to its end
    std::size_t read_block = 1 << 16;
    std::size_t chunk = 1 << 17;
    int jobs = 1;
};

// Where the outputs go, found before anything is read.
struct OutputTargets {
    OutputTarget csv, svg;
};

// The outputs of many, each neither an input nor the other output when it
// is a regular file (or none yet): empty, or the line that says why not.
std::string find_outputs(const ManyLines& many, std::FILE* in, OutputTargets& targets);

// picture: where the worker's points collect for the picture, or null when
// none is drawn; its text is made once every row is written.
int run_many(const ManyLines& many, const OutputTargets& targets, const Worker& work, Picture* picture,
             std::FILE* in, std::FILE* out, std::FILE* err, const RunContext& context);

// A second output written with the first, a picture say.
struct OtherOutput {
    FileName name{nullptr};  // null: none
    const OutputTarget* target = nullptr;
    std::string text;
};

// A run's whole output at once: on out, or into the file of target through
// a temporary renamed when complete, with other beside it (both renamed
// only when both are complete). 0, 1 when a file can't be created, 255 when
// a write failed (one line on err).
int write_whole(const std::string& text, const FileName& output, const OutputTarget& target, std::FILE* out,
                std::FILE* err, const RunContext& context, const OtherOutput& other = {});

// One line on err; status 1.
int refuse(std::FILE* err, const std::string& line);

bool is_standard_input(const FileName& name);

}  // namespace foot
