// The only place that ends the process.
#include "driver/run.h"

#include <cstdio>

#ifndef _WIN32
#include <csignal>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

// The C runtime's own parse of the command line, in UTF-16: the same words as
// argv, with every name the system can hold.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob,
                              int* startup_info);
#endif

int main(int argc, char** argv)
{
    foot::CommandLine command{argc, argv};
#ifndef _WIN32
    // A reader that goes away (| head) makes a write fail, reported as such
    // with 255, instead of ending the process unheard.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // Our own CR LF: no translation of the standard streams.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int wide_argc = 0;
    wchar_t** wide_argv = nullptr;
    wchar_t** wide_env = nullptr;
    int new_mode = 0;
    if (__wgetmainargs(&wide_argc, &wide_argv, &wide_env, 0, &new_mode) == 0 && wide_argc == argc)
        command.wide_argv = wide_argv;
#endif
    return foot::run(command, foot::Streams{stdin, stdout, stderr});
}
