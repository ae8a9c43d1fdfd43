// The point file: lines "hp1 y x" (start point), "hp2 y x" (direction point)
// and "hp3 y x" (subject point), y before x, in any order; other lines are
// skipped and the last line of a keyword wins.
//
// A byte-order mark at the start is read by the rule of files/marks.h; then
// bytes are taken as a DOS text file: the first Ctrl-Z ends the contents, a CR
// directly before LF is dropped, lines are read in pieces of at most 255 bytes
// (LF included) and a NUL ends the usable content of its piece.
#pragma once

#include "files/marks.h"
#include "files/open.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace foot {

struct PointFile {
    double bpx = 0, bpy = 0;  // hp1, start point
    double hpx = 0, hpy = 0;  // hp2, direction point
    double sx = 0, sy = 0;    // hp3, subject point
    // Whether the last line of each keyword carried both values.
    bool have_hp1 = false, have_hp2 = false, have_hp3 = false;
    // The values of hp1 and hp2 as written (y, x), for runs that check them.
    std::string hp1_text[2], hp2_text[2];

    bool complete() const { return have_hp1 && have_hp2 && have_hp3; }
};

// Reads the bytes of a point file piece by piece, in as many calls to feed as
// suits the caller; finish takes the last piece. A pure state machine.
class PointReader {
public:
    void feed(std::string_view bytes);
    void finish();
    const PointFile& points() const { return points_; }
    bool ended() const { return ended_; }  // Ctrl-Z seen: the rest is not read

private:
    void feed_decoded(std::string_view bytes);
    void flush();  // the last piece, at the end of the contents
    void put(char c);
    void end_piece();

    MarkDecoder marks_;
    std::string decoded_;
    PointFile points_;
    char buff[256] = {};  // the current piece, at most 255 bytes
    std::size_t length_ = 0;
    bool cr_pending_ = false;  // a CR that may turn out to stand before LF
    bool ended_ = false;       // Ctrl-Z seen
};

// One piece as a line: "hp1", "hp2" or "hp3" as its first token sets that point.
void scan_line(std::string_view line, PointFile& points);

// The values of hp1 and hp2 that the reader takes only in part (nan,
// 1000,5, 12abc): one line each, "hp1 y 1000,5 is read as 1000".
std::string partly_read_values(const PointFile& points);

// All of a point file's bytes at once.
PointFile read_points(std::string_view bytes);

// Reads an open file to its end (or its Ctrl-Z). False on a read error,
// which includes a directory opened as a file.
bool read_point_file(std::FILE* fp1, PointFile& points);

// Opens, reads and closes the named file; false when it can't be opened or
// read (a file that opens but can't be read counts as one that can't be
// opened), with the system's reason in error when it is given.
bool read_point_file(const FileName& name, PointFile& points, int* error = nullptr);

}  // namespace foot
