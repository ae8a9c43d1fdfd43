/*
 * Picks the platform's open call for a name and returns its stream, or null when that call fails.
 */
#include "files/open.h"

#include <cstdio>

namespace foot {

std::FILE* open_file(const FileName& name, Access access)
{
#ifdef _WIN32
    if (name.wide != nullptr)
        return _wfopen(name.wide, access == Access::read ? L"rb" : L"wb");
#endif
    return std::fopen(name.narrow, access == Access::read ? "rb" : "wb");
}

}  // namespace foot
