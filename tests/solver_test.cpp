// The normal-foot iteration, through whole runs in-process.
#include "driver/run.h"

#include "result_shape.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct Answer {
    int status;
    std::string temp;
    std::string station() const  // the text after the double quote, without CR LF
    {
        std::size_t quote = temp.rfind('"');
        return quote == std::string::npos ? "" : temp.substr(quote + 1, temp.size() - quote - 3);
    }
};

Answer ask(const std::string& point_file, const std::string& parameter)
{
    Scratch dir;
    dir.write("p.txt", point_file);
    std::string here = std::filesystem::current_path().string();
    if (::chdir(dir.path().c_str()) != 0)
        std::abort();
    const char* argv[] = {"clothoid-foot", "p.txt", parameter.c_str(), nullptr};
    int status = run(3, argv, stdout);
    if (::chdir(here.c_str()) != 0)
        std::abort();
    return {status, dir.read("temp.txt")};
}

TEST(NormalFoot, WorkedExample)
{
    Answer a = ask("hp1 1000.0 2000.0\nhp2 1000.0 12000.0\nhp3 5000.0 30000.0\n", "100");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.temp,
              "1.371667e+003 3.014382e+004 5.000000e+003 3.000000e+004\r\n"
              "ch 1.371667e+003 3.014382e+004 1.371667e+003 0.000000e+000 \"28.148\r\n");
}

struct StationCase {
    const char* name;
    std::string sy, sx, parameter;
    const char* station;  // nullptr: no answer
};

class Stations : public testing::TestWithParam<StationCase> {};

TEST_P(Stations, FindsTheFootOrRefuses)
{
    const StationCase& c = GetParam();
    Answer a = ask(along_x(c.sy, c.sx), c.parameter);
    if (c.station == nullptr) {
        EXPECT_EQ(a.status, 1);
        EXPECT_EQ(a.temp, no_answer_message);
    } else {
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(a.station(), c.station);
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, Stations, testing::Values(
    StationCase{"on_the_main_tangent", "0", "170000", "100", "133.627"},
    StationCase{"first_estimate_past_the_right_angle", "0", "190000", "100", nullptr},
    StationCase{"beyond_a_centre_of_curvature", "181889.805323", "9899.022714", "60", "19.604"},
    // The estimates alternate in the last digits; they come to rest.
    StationCase{"estimates_repeat", "6007.247584", "50133.715303", "60", "50.781"},
    StationCase{"mirrored_repeat", "-6007.247584", "50133.715303", "-60", "50.781"},
    StationCase{"tangent_distance_below_tolerance", "5000", "1e-10", "100", "0.000"},
    // Near the centres of curvature the estimates wander without end.
    StationCase{"wanders_past_the_pass_limit", "184500.11", "9760.37", "60", nullptr},
    StationCase{"huge_parameter", "5000", "30000", "1e200", nullptr},
    StationCase{"largest_parameter", "5000", "30000", "1e400", nullptr},
    StationCase{"far_subject_point", "1e300", "1e300", "100", nullptr}),
    [](const testing::TestParamInfo<StationCase>& info) { return info.param.name; });

TEST(NormalFoot, APointOnTheClothoidIsItsOwnFoot)
{
    Answer a = ask(along_x("16371.40", "97528.77"), "100");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.temp,
              "1.637140e+004 9.752877e+004 1.637140e+004 9.752877e+004\r\n"
              "ch 1.637140e+004 9.752877e+004 1.637140e+004 0.000000e+000 \"100.000\r\n");
}

TEST(NormalFoot, AFootBelowTheToleranceIsTheClothoidPointThere)
{
    Answer a = ask(along_x("5000", "1e-10"), "100");
    EXPECT_EQ(a.temp,
              "1.666667e-041 1.000000e-010 5.000000e+003 1.000000e-010\r\n"
              "ch 1.666667e-041 1.000000e-010 1.666667e-041 0.000000e+000 \"0.000\r\n");
}

// Mirroring the subject point and negating the parameter mirrors the foot
// about the main tangent and keeps the station.
TEST(NormalFoot, MirrorsWithTheParameter)
{
    const char* points[][2] = {{"5000", "30000"}, {"-4000", "45000"}, {"0", "170000"},
                               {"20000", "80000"}, {"-70000", "60000"}};
    for (auto& p : points) {
        std::string sy = p[0], sx = p[1];
        std::string mirrored = sy[0] == '-' ? sy.substr(1) : sy == "0" ? sy : "-" + sy;
        Answer plus = ask(along_x(sy, sx), "50");
        Answer minus = ask(along_x(mirrored, sx), "-50");
        EXPECT_EQ(plus.status, minus.status) << sy << ' ' << sx;
        EXPECT_EQ(plus.station(), minus.station()) << sy << ' ' << sx;
        double foot_plus = 0, foot_minus = 0;
        std::sscanf(plus.temp.c_str(), "%lf", &foot_plus);
        std::sscanf(minus.temp.c_str(), "%lf", &foot_minus);
        EXPECT_EQ(foot_plus, -foot_minus) << sy << ' ' << sx;
    }
}

// Subject points all over the inside of the curve, near the centres of
// curvature too: every question ends with an answer or the message, and no
// record carries a number that isn't finite.
TEST(NormalFoot, EveryQuestionEnds)
{
    for (int i = 0; i <= 24; ++i) {
        for (int j = 0; j <= 24; ++j) {
            std::string sx = std::to_string(4000 * i + 7), sy = std::to_string(9000 * j - 3);
            Answer a = ask(along_x(sy, sx), "60");
            EXPECT_EQ(result_fault(a.status, a.temp, parameter_message, no_answer_message), "")
                << sy << ' ' << sx << '\n' << a.temp;
        }
    }
}

}  // namespace
