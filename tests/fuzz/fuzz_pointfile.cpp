// The point-file reader on any bytes: finite points, and the same points
// however the bytes are cut into blocks.
#include "files/pointfile.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace foot;

namespace {

bool same(const PointFile& a, const PointFile& b)
{
    return a.bpx == b.bpx && a.bpy == b.bpy && a.hpx == b.hpx && a.hpy == b.hpy && a.sx == b.sx
        && a.sy == b.sy && a.have_hp1 == b.have_hp1 && a.have_hp2 == b.have_hp2
        && a.have_hp3 == b.have_hp3;
}

bool finite(const PointFile& p)
{
    for (double v : {p.bpx, p.bpy, p.hpx, p.hpy, p.sx, p.sy})
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PointFile whole = read_points(bytes);
    if (!finite(whole))
        std::abort();
    std::size_t cut = size == 0 ? 0 : data[0] % size;
    PointReader reader;
    reader.feed(bytes.substr(0, cut));
    reader.feed(bytes.substr(cut));
    reader.finish();
    if (!same(whole, reader.points()))
        std::abort();
    return 0;
}
