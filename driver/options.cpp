#include "driver/options.h"

#include <cstring>
#include <string_view>

namespace foot {

const char usage_text[] =
    "usage: clothoid-foot [--svg FILE] POINTFILE A\n"
    "       clothoid-foot --stations [OPTIONS] POINTFILE A [SUBJECTS]\n"
    "       clothoid-foot --help | --version\n"
    "\n"
    "Finds the normal foot of the subject point (hp3) on the clothoid of parameter A\n"
    "that starts at hp1, tangent towards hp2, and writes the segment to it and its\n"
    "station into temp.txt in the current directory. A > 0 bends to the left of the\n"
    "direction of travel (+y lies a right angle counter-clockwise from +x), A < 0 to\n"
    "the right. Exit status: 0 answer, 1 message, start-point answer or \"cannot open\",\n"
    "255 temp.txt not written completely.\n"
    "\n"
    "--stations places every point of SUBJECTS (a file, or standard input when absent\n"
    "or -; one point a line, \"y x\" or \"name y x ...\") against the clothoid of\n"
    "POINTFILE's hp1 and hp2, and writes CSV to standard output:\n"
    "  name,y,x,station,offset,foot_y,foot_x,feet,status\n"
    "status: answer, start-normal, behind, past-right-angle, no-rest, not-finite,\n"
    "bad-line. offset is + on the left of the direction of travel. temp.txt is not\n"
    "touched. Exit status: 0 every row written, 1 the run can't start or read its\n"
    "input, 255 a write failed.\n"
    "  --all            one row per normal foot, with a last column reached\n"
    "  --exact          numbers as the shortest decimal that reads back exactly\n"
    "  --jobs N         N threads (default: every core)\n"
    "  -o, --output FILE  write FILE (complete, or not at all) instead\n"
    "  --columns LIST   the layout of a line, e.g. y,x,z or name,x,y,z,desc\n"
    "\n"
    "  --svg FILE       also draw the question (both runs): the curve to its right\n"
    "                   angle, its normals and evolute, each point with every foot\n"
    "  --help           this text\n"
    "  --version        the version\n";

const char version_text[] = "clothoid-foot " FOOT_VERSION "\n";

namespace {

// Options that take a value.
bool takes_value(std::string_view arg)
{
    return arg == "--jobs" || arg == "-o" || arg == "--output" || arg == "--columns" || arg == "--svg";
}

bool is_option(std::string_view arg)
{
    return arg == "--help" || arg == "--version" || arg == "--stations" || arg == "--all"
        || arg == "--exact" || takes_value(arg);
}

// A whole number from 1 to 4096, or 0.
int read_jobs(std::string_view text)
{
    if (text.empty() || text.size() > 4)
        return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n <= 4096 ? n : 0;
}

}  // namespace

Options parse_options(int argc, const char* const* argv)
{
    Options o;
    if (argc < 2 || argv[1] == nullptr || !is_option(argv[1]))
        return o;
    bool help = false, version = false, stations = false;
    const char* stations_only = nullptr;  // the first option of the stations run
    const auto fail = [&o](std::string line) {
        if (o.error.empty())
            o.error = "clothoid-foot: " + std::move(line);
    };
    int i = 1;
    for (; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (!is_option(arg)) {
            if (arg.size() > 1 && arg[0] == '-') {
                fail("unknown option " + std::string(arg));
                continue;
            }
            break;
        }
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--stations") {
            stations = true;
        } else if (arg == "--svg") {
            if (i + 1 >= argc || argv[i + 1] == nullptr)
                fail("--svg needs a value");
            else
                o.svg = ++i;
        } else {
            if (stations_only == nullptr)
                stations_only = argv[i];
            if (arg == "--all") {
                o.style.rows = Rows::one_per_foot;
            } else if (arg == "--exact") {
                o.style.numbers = Numbers::exact;
            } else if (i + 1 >= argc || argv[i + 1] == nullptr) {
                fail(std::string(arg) + " needs a value");
            } else if (arg == "--jobs") {
                o.jobs = read_jobs(argv[++i]);
                if (o.jobs == 0)
                    fail("--jobs needs a whole number from 1 to 4096, not " + std::string(argv[i]));
            } else if (arg == "--columns") {
                o.columns = argv[++i];
            } else {
                o.output = ++i;
            }
        }
    }
    o.positional = i;
    if (stations_only != nullptr && !stations)
        fail(std::string(stations_only) + " is an option of the stations run (--stations)");
    if (help)
        o.mode = Mode::help;
    else if (!o.error.empty())
        o.mode = Mode::refused;
    else if (version)
        o.mode = Mode::version;
    else if (stations)
        o.mode = Mode::stations;
    return o;
}

}  // namespace foot
