#include "files/open.h"

#include <cerrno>
#include <cstdio>

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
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

TempFile create_beside(const FileName& target)
{
    TempFile t;
    // The process number and a counter make the name; exclusive creation
    // makes sure it is new.
#ifdef _WIN32
    const unsigned long id = GetCurrentProcessId();
#else
    const unsigned long id = static_cast<unsigned long>(getpid());
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = ".tmp" + std::to_string(id) + "-" + std::to_string(attempt);
        t.narrow = std::string(target.narrow) + suffix;
#ifdef _WIN32
        int fd = -1;
        if (target.wide != nullptr) {
            t.wide = std::wstring(target.wide) + std::wstring(suffix.begin(), suffix.end());
            fd = _wopen(t.wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        } else {
            fd = _open(t.narrow.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        }
        if (fd >= 0) {
            t.file = _fdopen(fd, "wb");
            return t;
        }
#else
        const int fd = ::open(t.narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            t.file = ::fdopen(fd, "wb");
            return t;
        }
#endif
        if (errno != EEXIST)
            break;
    }
    t.file = nullptr;
    return t;
}

void remove_file(const FileName& name)
{
#ifdef _WIN32
    if (name.wide != nullptr) {
        _wremove(name.wide);
        return;
    }
#endif
    std::remove(name.narrow);
}

}  // namespace foot
