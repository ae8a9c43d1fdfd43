#include "files/result.h"

#include "files/number.h"

#include <cmath>
#include <cstring>

namespace foot {

namespace {

// クロソイドパラメータを指定してください
constexpr char parameter_text[] =
    "he \x83\x4E\x83\x8D\x83\x5C\x83\x43\x83\x68\x83\x70\x83\x89\x83\x81\x81\x5B"
    "\x83\x5E\x82\xF0\x8E\x77\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"
    "\r\n";
// 割り出せません
constexpr char no_answer_text[] =
    "he \x8A\x84\x82\xE8\x8F\x6F\x82\xB9\x82\xDC\x82\xB9\x82\xF1\r\n";

// One record is built in a line buffer and written in one go.
struct Line {
    char text[5 * number_text_max];
    std::size_t n = 0;

    void add(const char* s)
    {
        std::size_t k = std::strlen(s);
        std::memcpy(text + n, s, k);
        n += k;
    }
    void add_e(double v) { n += write_e(v, text + n); }
    void add_f53(double v) { n += write_f53(v, text + n); }
};

void put(ResultFile& out, const char* text, std::size_t n)
{
    if (std::fwrite(text, 1, n, out.fp2) != n)
        out.failed = true;
}

}  // namespace

bool result_open(ResultFile& out)
{
    out.fp2 = std::fopen("temp.txt", "wb");
    out.failed = false;
    return out.fp2 != nullptr;
}

void write_message(ResultFile& out, Message message)
{
    const char* text = message == Message::parameter ? parameter_text : no_answer_text;
    put(out, text, std::strlen(text));
}

void write_segment(ResultFile& out, double y1, double x1, double y2, double x2)
{
    Line line;
    line.add_e(y1);
    line.add(" ");
    line.add_e(x1);
    line.add(" ");
    line.add_e(y2);
    line.add(" ");
    line.add_e(x2);
    line.add("\r\n");
    put(out, line.text, line.n);
}

void write_station(ResultFile& out, StationTag tag, double y, double x, double zero,
                   double station)
{
    Line line;
    if (tag == StationTag::ch)
        line.add("ch ");
    line.add_e(y);
    line.add(" ");
    line.add_e(x);
    line.add(" ");
    line.add_e(std::fabs(y));
    line.add(" ");
    line.add_e(zero);
    line.add(" \"");
    line.add_f53(station);
    line.add("\r\n");
    put(out, line.text, line.n);
}

bool result_message(ResultFile& out, Message message)
{
    write_message(out, message);
    return result_close(out);
}

bool result_close(ResultFile& out)
{
    // Flush on its own: not every C library's fclose reports a failed flush.
    bool ok = !out.failed && std::fflush(out.fp2) == 0;
    if (std::fclose(out.fp2) != 0)
        ok = false;
    out.fp2 = nullptr;
    return ok;
}

}  // namespace foot
