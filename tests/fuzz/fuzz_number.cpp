// The number reader on any bytes: always a finite, normal (or zero) double,
// and strtod's value wherever strtod reads the whole text by the same grammar.
#include "files/number.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace foot;

namespace {

// Digits, point, sign and e only, and not starting with white space: then a
// complete strtod parse means the same grammar as ours.
bool plain_decimal(const std::string& s)
{
    if (s.empty() || s.size() > 400)
        return false;
    for (char c : s)
        if (!std::strchr("0123456789.+-eE", c))
            return false;
    return true;
}

double reference(const std::string& s, bool& applies)
{
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    applies = plain_decimal(s) && end == s.c_str() + s.size();
    if (std::isinf(v))
        return v < 0 ? -DBL_MAX : DBL_MAX;
    return std::fabs(v) < DBL_MIN ? 0 : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    double v = read_number(text);
    if (!std::isfinite(v) || (v != 0 && std::fabs(v) < DBL_MIN) || (v == 0 && std::signbit(v)))
        std::abort();
    bool applies = false;
    double expected = reference(text, applies);
    if (applies && v != expected)
        std::abort();
    return 0;
}
