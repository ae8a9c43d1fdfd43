// The command line's options. They are read only when the first argument
// begins with "--" and is one of them; then every option stands before the
// positional arguments ("--" ends them early). A first argument that begins
// with "--" but is no option is a point file's name, as in the plain run.
//
//   parse_options(...)                       mode           positional from
//   ---------------------------------------  -------------  ---------------
//   no options                               point_run      1
//   --help anywhere among the options        help           -
//   --version                                version        -
//   a bad option or value, or an option of   refused        - (error says which)
//     the stations run without --stations
//   --stations                               stations       after the options
//   otherwise                                point_run      after the options
#pragma once

#include "runs/rows.h"

#include <string>

namespace foot {

enum class Mode { point_run, stations, help, version, refused };

struct Options {
    Mode mode = Mode::point_run;
    int positional = 1;  // index of the first positional argument
    std::string error;   // for refused: the line for standard error
    // The stations run's.
    RowStyle style;
    int jobs = 0;                  // 0: every core
    int output = 0;                // index of -o's file name, 0 when none
    int svg = 0;                   // index of --svg's file name, 0 when none (both runs)
    const char* columns = nullptr;
};

Options parse_options(int argc, const char* const* argv);

// What --help and --version print.
extern const char usage_text[];
extern const char version_text[];

}  // namespace foot
