#include "driver/run.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Our own CR LF: no translation of standard output.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return foot::run(argc, argv, stdout);
}
