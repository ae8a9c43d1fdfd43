// The result file temp.txt in the current directory: one record a line, each
// line ending in CR LF, messages in Shift_JIS.
//
//   message record        he <message>
//   segment record        y1 x1 y2 x2               (%e each)
//   station record        ch y x |y| 0 "station     (%e, then %5.3f)
//   start-point station   y x |y| 0 "station        (the same without "ch ")
#pragma once

#include <cstdio>

namespace foot {

enum class Message {
    parameter,  // please give the clothoid parameter
    no_answer,  // it cannot be worked out
};

struct ResultFile {
    std::FILE* fp2 = nullptr;
    bool failed = false;  // a write has failed
};

// Creates (or empties) temp.txt; false when it can't be opened.
bool result_open(ResultFile& out);
void write_message(ResultFile& out, Message message);
void write_segment(ResultFile& out, double y1, double x1, double y2, double x2);
enum class StationTag {
    ch,        // the station record of an answer
    untagged,  // the start-point station record
};
void write_station(ResultFile& out, StationTag tag, double y, double x, double zero,
                   double station);
// Closes the file; false when a write or the close has failed.
bool result_close(ResultFile& out);
// A message record alone: writes it and closes the file; false when a write
// or the close has failed.
bool result_message(ResultFile& out, Message message);

}  // namespace foot
