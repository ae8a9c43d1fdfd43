// A whole stations run in-process, on a clothoid of parameter 60 along +x,
// for the fuzz targets: the subjects' bytes in, standard output's bytes out.
#pragma once

#include "runs/stations.h"

#include "tests/scratch.h"

#include <cstdio>
#include <string>

namespace harness {

// The process's scratch directory with the clothoid c.txt, removed with
// everything in it when the process exits.
struct Workspace {
    Scratch dir;
    Workspace() { dir.write("c.txt", "hp1 0 0\r\nhp2 0 1000\r\n"); }
};

inline Scratch& workspace()
{
    static Workspace w;
    return w.dir;
}

struct Run {
    int status;
    std::string out;
};

inline Run stations(const std::string& subjects, foot::StationsOptions o)
{
    Scratch& dir = workspace();
    dir.write("s.txt", subjects);
    const std::string points = (dir.path() / "c.txt").string(), input = (dir.path() / "s.txt").string();
    o.point_file = foot::FileName{points.c_str()};
    o.parameter = "60";
    o.subjects = foot::FileName{input.c_str()};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Run r{foot::stations_run(o, stdin, out, err), {}};
    std::rewind(out);
    char block[1 << 14];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;)
        r.out.append(block, n);
    std::fclose(out);
    std::fclose(err);
    return r;
}

}  // namespace harness
