// One run of the tool, as main hands it over.
//
//   clothoid-foot POINTFILE A        reads the three points and answers into
//                                    temp.txt in the current directory
//   clothoid-foot --help|--version   prints on out
//
// The result is the exit status: 0 after an answer (255 when writing it
// failed), 1 after a message, a "cannot open" failure or the start-point
// answer, 255 whenever temp.txt could not be written completely. The two
// "cannot open" lines go to out, the line of a refused option to err.
#pragma once

#include "files/output.h"

#include <cstdio>

namespace foot {

struct CommandLine {
    int argc;
    const char* const* argv;
    // Windows: the same arguments in UTF-16, for opening files; or null.
    const wchar_t* const* wide_argv = nullptr;
};

struct Streams {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
};

// context: what main owns for its signals, the stop request and the
// registry of temporary files; in-process callers may give none.
int run(const CommandLine& command, const Streams& io, const RunContext& context = {});

// The plain run with standard input and standard error.
int run(int argc, const char* const* argv, std::FILE* out);

}  // namespace foot
