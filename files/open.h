// Opening the files a command line names. On Windows a name is opened
// through its UTF-16 form when the caller has one, so that every name the
// system can hold opens whatever the code page; elsewhere the bytes are the
// name.
#pragma once

#include <cstdio>
#include <string>

namespace foot {

struct FileName {
    const char* narrow;             // as the caller gave it, for messages
    const wchar_t* wide = nullptr;  // Windows: the same name in UTF-16
};

enum class Access { read, write };

// Binary mode always: our own CR LF and Ctrl-Z.
std::FILE* open_file(const FileName& name, Access access);

// Renames from to to, replacing a file to already names; false on failure.
bool replace_file(const FileName& from, const FileName& to);

// A new file beside target, under a name of its own that no other file has,
// for writing; renamed over target once complete, so that a target that is
// also an input is never destroyed half-way.
struct TempFile {
    std::FILE* file = nullptr;
    std::string narrow;
    std::wstring wide;  // Windows, when target has a wide name
    FileName name() const { return FileName{narrow.c_str(), wide.empty() ? nullptr : wide.c_str()}; }
};
TempFile create_beside(const FileName& target);
void remove_file(const FileName& name);

}  // namespace foot
