// The two-argument run: one question, its answer in temp.txt.
//
//   point_run(point_file, a, out, asked)    returns the exit status
//   -------------------------------------   ---------------------------------
//   an answer                               0 (255: temp.txt not complete)
//   a message, the start-point answer       1 (255: temp.txt not complete)
//   the point file can't be opened or read  1, "cannot open : NAME" on out
//   temp.txt can't be created               1, "cannot open : temp.txt" on out
//
// Nothing after A is ever read; an absent A (null) counts as 0.
#pragma once

#include "files/open.h"
#include "files/output.h"
#include "files/pointfile.h"
#include "picture/svg.h"

#include <cstdio>
#include <string>

namespace foot {

// What a two-argument run read; its picture draws the same question.
struct PointQuestion {
    const char* name = nullptr;  // the point file's, as given
    const wchar_t* wide_name = nullptr;
    bool read = false;           // the point file was opened and read
    int read_error = 0;          // else the system's reason
    PointFile p;
    double a = 0;                // the parameter as read, its sign included
};

int point_run(const FileName& point_file, const char* parameter, std::FILE* out, PointQuestion& asked);

// The picture of a two-argument run, drawn after it from the question it
// read (the point file may be temp.txt, rewritten since): whatever happens
// here, the run's temp.txt, standard output and status stay as they were.
// A failure is one line on err, and so is a picture that would replace the
// point file or temp.txt: it isn't drawn.
void point_picture(const PointQuestion& asked, const FileName& svg, const PictureOptions& options, std::FILE* err,
                   const RunContext& context = {});

}  // namespace foot
