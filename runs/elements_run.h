// Checking an alignment file: one CSV row for each element of every
// alignment (or of the one named), with where its own geometry ends and by
// how much it misses the file's End and the next element's Start.
//
//   clothoid-foot --elements [OPTIONS] FILE
//
//   alignment,element,kind,station,length,radius_start,radius_end,
//   start_y,start_x,end_y,end_x,misfit,gap,written_station
//
// kind is line, arc or clothoid; radii are signed (+ turning left), empty
// where straight; station is written (after the station equations and the
// elements' own stations); misfit is empty where the file gives no End, gap
// for the last element; written_station is the element's own staStart as
// the file writes it, empty where it writes none or with --stations-from
// running. Returns 0,
// 1 when the file can't be read or is refused (one line on err), 255 when a
// write failed.
#pragma once

#include "alignment/landxml.h"
#include "files/open.h"
#include "files/output.h"
#include "runs/writer.h"

#include <cstdio>

namespace foot {

struct ElementsRunOptions {
    FileName file{nullptr};
    AlignmentNames names;  // the alignments to check, or none for every one
    StationsFrom stations_from = StationsFrom::elements;
    FileName output{nullptr};
    RowStyle style;
};

int elements_run(const ElementsRunOptions& options, std::FILE* out, std::FILE* err, const RunContext& context = {});

}  // namespace foot
