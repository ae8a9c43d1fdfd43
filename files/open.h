// Opening the files a command line names. On Windows a name is opened
// through its UTF-16 form when the caller has one, so that every name the
// system can hold opens whatever the code page; elsewhere the bytes are the
// name.
#pragma once

#include <cstdio>

namespace foot {

struct FileName {
    const char* narrow;             // as the caller gave it, for messages
    const wchar_t* wide = nullptr;  // Windows: the same name in UTF-16
};

enum class Access { read, write };

// Binary mode always: our own CR LF and Ctrl-Z.
std::FILE* open_file(const FileName& name, Access access);

}  // namespace foot
