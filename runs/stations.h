// The stations run: one clothoid, many subject points, a CSV row for each.
//
//   clothoid-foot --stations [OPTIONS] POINTFILE A [SUBJECTS]
//
// The input streams through in chunks of whole lines, worked on jobs threads
// and written in input order: the same bytes whatever the number of threads
// and however the input is cut. Returns the exit status:
//
//   0    every row written (refused points and bad lines are rows)
//   1    the run can't start or its input can't be read (one line on err);
//        or every row written, with bad lines and no line that gave a point
//        (every line bad, or the wrong layout)
//   255  a write failed (one line on err); an -o file is then left as it was
#pragma once

#include "files/open.h"
#include "files/output.h"
#include "runs/writer.h"
#include "files/subjects.h"
#include "picture/svg.h"

#include <cstddef>
#include <cstdio>

namespace foot {

struct StationsOptions {
    FileName point_file;
    const char* parameter = nullptr;  // A; null when absent
    FileName subjects{nullptr};       // null or "-": standard input
    FileName output{nullptr};         // null: standard output
    FileName svg{nullptr};            // a picture of the run, or null
    PictureOptions picture;
    Reading reading;
    RowStyle style;
    double scale = 1000;  // file units per unit of A
    int jobs = 1;
    // The sizes the input is read and worked in; tests make them tiny.
    std::size_t read_block = 1 << 16;
    std::size_t chunk = 1 << 17;
};

// context: a stop request checked between chunks, and the registry of the
// run's temporary files; in-process callers may give none.
int stations_run(const StationsOptions& options, std::FILE* in, std::FILE* out, std::FILE* err,
                 const RunContext& context = {});

}  // namespace foot
