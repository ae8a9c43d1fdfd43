// One run of the tool: clothoid-foot POINTFILE PARAMETER.
//
// Reads the three points, answers into temp.txt in the current directory and
// returns the exit status: 0 after an answer (255 when writing it failed),
// 1 after a message, a "cannot open" failure or the start-point answer.
// The two "cannot open" lines go to out.
#pragma once

#include <cstdio>

namespace foot {

int run(int argc, const char* const* argv, std::FILE* out);

}  // namespace foot
