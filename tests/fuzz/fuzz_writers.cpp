// The number writers on any double: the exact shapes of %e and %5.3f, and a
// printed value within half a unit of its last digit.
#include "files/number.h"

#include "tests/result_shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace foot;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < sizeof(double))
        return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    char out[number_text_max + 1];
    std::size_t n = write_e(v, out);
    if (!std::isfinite(v))
        return 0;
    out[n] = 0;
    std::string_view e(out, n);
    if (!result_shape::e_number(e) || !e.empty())
        std::abort();
    double back = std::strtod(out, nullptr);
    if (std::fabs(back - v) > std::fabs(v) * 5.0000001e-7)
        std::abort();
    if ((v == 0 || back == 0) && out[0] == '-')
        std::abort();

    n = write_f53(v, out);
    if (n > number_text_max)
        std::abort();
    out[n] = 0;
    std::string_view f(out, n);
    if (!result_shape::f_number(f) || !f.empty())
        std::abort();
    // Long double: the 16 digits of the largest double lie beyond the double range.
    long double wide = std::strtold(out, nullptr);
    if (std::fabs(wide - v) > 0.0005L * (1 + 1e-9L) + std::fabs(v) * 1e-15L)
        std::abort();
    if (out[0] == '-' && !(v < 0))
        std::abort();
    return 0;
}
