// A whole run in-process: the first line of the input is the parameter, the
// rest the point file. Whatever the bytes, the run ends with a status and a
// temp.txt that a caller can rely on.
#include "driver/run.h"

#include "tests/result_shape.h"
#include "tests/scratch.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The process's scratch directory, removed with everything in it when the
// process exits.
Scratch& workspace()
{
    static Scratch dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (::chdir(workspace().path().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t line = input.find('\n');
    std::string parameter = input.substr(0, line);
    std::string points = line == std::string::npos ? "" : input.substr(line + 1);
    parameter = parameter.substr(0, parameter.find('\0'));

    std::remove("temp.txt");
    workspace().write("p.txt", points);
    const char* argv[] = {"clothoid-foot", "p.txt", parameter.c_str(), nullptr};
    int status = foot::run(3, argv, stdout);
    std::string temp = workspace().read("temp.txt");
    std::string fault = result_fault(status, temp, parameter_message, no_answer_message);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
