// A progress line for a person watching a long run: once the run has gone on
// for a second, the points so far and the points a second, redrawn in place
// on a terminal's standard error and cleared at the end. Silent when standard
// error is a file or a pipe.
#pragma once

#include <chrono>
#include <cstdio>

namespace foot {

class Progress {
public:
    // err: where a terminal would show it; silent unless it is one.
    explicit Progress(std::FILE* err);
    void update(long long points);
    // Clears the line, if one was drawn.
    void clear();

private:
    std::FILE* err_;
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace foot
