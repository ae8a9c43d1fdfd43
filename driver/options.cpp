#include "driver/options.h"

#include <cstring>
#include <string_view>

namespace foot {

const char usage_text[] =
    "usage: clothoid-foot POINTFILE A\n"
    "       clothoid-foot --help | --version\n"
    "\n"
    "Finds the normal foot of the subject point (hp3) on the clothoid of parameter A\n"
    "that starts at hp1, tangent towards hp2, and writes the segment to it and its\n"
    "station into temp.txt in the current directory. A > 0 bends to the left of the\n"
    "direction of travel (+y lies a right angle counter-clockwise from +x), A < 0 to\n"
    "the right. Exit status: 0 answer, 1 message, start-point answer or \"cannot open\",\n"
    "255 temp.txt not written completely.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

const char version_text[] = "clothoid-foot " FOOT_VERSION "\n";

namespace {

bool is_option(std::string_view arg)
{
    return arg == "--help" || arg == "--version";
}

}  // namespace

Options parse_options(int argc, const char* const* argv)
{
    Options o;
    if (argc < 2 || argv[1] == nullptr || !is_option(argv[1]))
        return o;
    bool help = false, version = false;
    int i = 1;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--") {
            ++i;
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            if (o.error.empty())
                o.error = "clothoid-foot: unknown option " + std::string(arg);
        } else {
            break;
        }
    }
    o.positional = i;
    if (help)
        o.mode = Mode::help;
    else if (!o.error.empty())
        o.mode = Mode::refused;
    else if (version)
        o.mode = Mode::version;
    return o;
}

}  // namespace foot
