#include "files/open.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace foot {

std::FILE* open_file(const FileName& name, Access access)
{
#ifdef _WIN32
    if (name.wide != nullptr)
        return _wfopen(name.wide, access == Access::read ? L"rb" : L"wb");
#endif
    return std::fopen(name.narrow, access == Access::read ? "rb" : "wb");
}

bool replace_file(const FileName& from, const FileName& to)
{
#ifdef _WIN32
    // rename() on Windows refuses an existing target.
    if (from.wide != nullptr && to.wide != nullptr)
        return MoveFileExW(from.wide, to.wide, MOVEFILE_REPLACE_EXISTING) != 0;
    return MoveFileExA(from.narrow, to.narrow, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.narrow, to.narrow) == 0;
#endif
}

}  // namespace foot
