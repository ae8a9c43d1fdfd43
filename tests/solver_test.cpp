// The normal-foot iteration: exact bits of feet and stations, every reason,
// and the same bits from many threads at once.
#include "solver/solver.h"

#include "files/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace foot;

// A question on the clothoid from the origin along +x.
Question along_x(double a, double sx, double sy)
{
    return Question{.a = std::fabs(a), .curve = a < 0 ? -1.0 : 1.0, .angle = 0,
                    .bpx = 0, .bpy = 0, .sx = sx, .sy = sy};
}

std::string station(double l)
{
    char text[number_text_max];
    return std::string(text, write_f53(l, text));
}

// Questions spread over the domain, with the foot, the station and the
// passes this machine's C library gives. Subject points near a centre of
// curvature lie on the normal of the clothoid point at L = 80, at 0.9, 0.99
// and 0.999 R from it.
struct SolvePin {
    const char* name;
    Question q;
    Reason reason;
    int passes;
    double x, y, l;
};

const SolvePin solve_pins[] = {
    {"worked_example", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x1.f4p+10, 0x1.f4p+9, 0x1.d4cp+14, 0x1.388p+12},
     Reason::answer, 3, 0x1.d6ff436edf8c9p+14, 0x1.56eaa8e4210dbp+10, 0x1.c25f29cdbefb9p+4},  // 28.148233
    {"worked_example_mirrored", {0x1.9p+6, -0x1p+0, 0x0p+0, 0x1.f4p+10, 0x1.f4p+9, 0x1.d4cp+14, -0x1.77p+11},
     Reason::answer, 3, 0x1.d6ff436edf8c9p+14, 0x1.3a2aae37bde4ap+9, 0x1.c25f29cdbefb9p+4},  // 28.148233
    {"on_the_clothoid", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.7cf8c51eb851fp+16, 0x1.ff9b333333333p+13},
     Reason::answer, 3, 0x1.7cf8c48b1d35bp+16, 0x1.ff9b3ba4b9f2cp+13, 0x1.8fffffade6ccep+6},  // 99.999999
    {"on_the_main_tangent", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.4c08p+17, 0x0p+0},
     Reason::answer, 5, 0x1.e1e151a48a88cp+16, 0x1.257025ab12dbp+15, 0x1.0b40f261d1ea5p+7},  // 133.626849
    {"first_estimate_past_the_right_angle", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.7318p+17, 0x0p+0},
     Reason::first_past_right_angle, 1, 0x0p+0, 0x0p+0, 0x1.7cp+7},  // 190.000000
    {"half_a_radius_inside", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.249cea934f42ap+15, 0x1.8bb4c6ac17b88p+16},
     Reason::answer, 5, 0x1.8603dcecbc891p+15, 0x1.04204c846ed2ap+11, 0x1.9000000000001p+5},  // 50.000000
    {"half_a_radius_outside", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.e76acf4629cf8p+15, -0x1.7b72c1e3d0cb5p+16},
     Reason::answer, 5, 0x1.8603dcecbc891p+15, 0x1.04204c846ed2ap+11, 0x1.9000000000001p+5},  // 50.000000
    {"near_a_centre_0_9", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.5627df6ba7ccap+15, 0x1.c23c1b0a50169p+16},
     Reason::answer, 7, 0x1.3550aca7f0306p+16, 0x1.08b8f7feff39cp+13, 0x1.3fffffffffff8p+6},  // 80.000000
    {"near_a_centre_0_99", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.3a822008088a7p+15, 0x1.ebf3010b5b4e8p+16},
     Reason::answer, 10, 0x1.3550aca7f029cp+16, 0x1.08b8f7feff283p+13, 0x1.3ffffffffff85p+6},  // 80.000000
    {"near_a_centre_0_999", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.37be59b1456a4p+15, 0x1.f01ee4d842d41p+16},
     Reason::answer, 13, 0x1.3550aca7f033ep+16, 0x1.08b8f7feff43p+13, 0x1.4000000000034p+6},  // 80.000000
    {"beyond_a_centre", {0x1.ep+5, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.35582e84ad795p+13, 0x1.6340e714d2f5ep+17},
     Reason::answer, 10, 0x1.323980e79a9eep+14, 0x1.5cbae20f67207p+8, 0x1.39a9d2882c7cep+4},  // 19.603961
    {"past_the_centre_line", {0x1.ep+5, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.388p+12, 0x1.fbdp+18},
     Reason::later_past_right_angle, 4, 0x0p+0, 0x0p+0, 0x1.00aab9911f586p+8},  // 256.666894
    {"estimates_alternate", {0x1.ep+5, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.87ab6e3c31df7p+15, 0x1.7773f61aa3f03p+12},
     Reason::answer, 4, 0x1.87ab6e39e378dp+15, 0x1.7773f613bc5fp+12, 0x1.9640081b666bcp+5},  // 50.781265
    {"estimates_alternate_mirrored", {0x1.ep+5, -0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.87ab6e3c31df7p+15, -0x1.7773f61aa3f03p+12},
     Reason::answer, 4, 0x1.87ab6e39e378dp+15, -0x1.7773f613bc5fp+12, 0x1.9640081b666bcp+5},  // 50.781265
    {"wanders_far_past_the_right_angle", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.1f8p+13, 0x1.b5fdp+19},
     Reason::later_past_right_angle, 50, 0x0p+0, 0x0p+0, 0x1.609a7ba56992ap+10},  // 1410.413797, t near 99.5
    {"wanders_past_the_pass_limit", {0x1.ep+5, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.3102f5c28f5c3p+13, 0x1.685a0e147ae14p+17},
     Reason::no_rest, 10000, 0x0p+0, 0x0p+0, 0x1.378d43574e35dp+4},  // 19.471988
    {"on_the_start_normal", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x1.f4p+10, 0x1.f4p+9, 0x1.f4p+10, 0x1.388p+12},
     Reason::start_normal, 0, 0x1.f4p+10, 0x1.f4p+9, 0x0p+0},  // 0.000000
    {"behind_the_start_point", {0x1.9p+5, 0x1p+0, 0x0p+0, 0x1.f4p+10, 0x1.f4p+9, 0x1.f4p+9, 0x1.f4p+8},
     Reason::behind, 0, 0x0p+0, 0x0p+0, 0x0p+0},  // 0.000000
    {"diagonal_residue_ahead", {0x1.9p+6, 0x1p+0, 0x1.921fb54442d18p-1, 0x0p+0, 0x0p+0, 0x1.388p+12, -0x1.388p+12},
     Reason::answer, 0, 0x1.6a09e667f3bcdp-42, 0x1.6a09e667f3bccp-42, 0x1.0624dd2f1a9fcp-51},  // 0.000000
    {"tangent_distance_below_tolerance", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.b7cdfd9d7bdbbp-34, 0x1.388p+12},
     Reason::answer, 0, 0x1.b7cdfd9d7bdbbp-34, 0x1.73add89f474d2p-136, 0x1.c25c268497682p-44},  // 0.000000
    {"huge_coordinates", {0x1.f4p+7, 0x1p+0, 0x1.dac670561bb4fp-1, -0x1.60dc08p+28, 0x1.823cf4p+29, -0x1.60c9f7p+28, 0x1.824d11p+29},
     Reason::answer, 3, -0x1.60c79c485bf07p+28, 0x1.824c7ca989d19p+29, 0x1.310829ae16fecp+7},  // 152.515943
    {"any_direction", {0x1.2cp+5, -0x1p+0, 0x1.5e4c36ca0118ap+1, -0x1.81ccccccccccdp+13, 0x1.093219999999ap+16, -0x1.4ad3333333333p+15, 0x1.a57219999999ap+16},
     Reason::answer, 5, -0x1.87ebdba8e8ba3p+15, 0x1.a8d09838bb18ap+16, 0x1.df33cd201050dp+5},  // 59.900294
    {"far_subject_point", {0x1.9p+6, 0x1p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996},
     Reason::first_past_right_angle, 1, 0x0p+0, 0x0p+0, 0x1.87706b0213d0ap+986},  // 1000000000000000017652801462756379714374878780719864776839443139119744823869255243069012222883470359078822072829219411228534934402712624705615450492327979456500795456339201761949451160807447294527656222743617592048849967890105831362861792425329827928397252374398383022243308510390698430058459037696.000000
};

void PrintTo(const SolvePin& p, std::ostream* os)
{
    *os << p.name << ": A " << p.q.a * p.q.curve << ", subject " << p.q.sx << ' ' << p.q.sy;
}

class SolvePins : public testing::TestWithParam<SolvePin> {};

TEST_P(SolvePins, ExactBits)
{
    const SolvePin& p = GetParam();
    const Foot foot = solve(p.q);
    EXPECT_EQ(foot.reason, p.reason);
    EXPECT_EQ(foot.passes, p.passes);
    EXPECT_EQ(foot.x, p.x);
    EXPECT_EQ(foot.y, p.y);
    EXPECT_EQ(foot.l, p.l);
}

INSTANTIATE_TEST_SUITE_P(Domain, SolvePins, testing::ValuesIn(solve_pins),
                         [](const testing::TestParamInfo<SolvePin>& info) { return info.param.name; });

struct StationCase {
    const char* name;
    double a, sx, sy;
    Reason reason;
    const char* station;  // as the result file prints it, for an answer
};

void PrintTo(const StationCase& c, std::ostream* os)
{
    *os << c.name << ": A " << c.a << ", subject " << c.sx << ' ' << c.sy;
}

class Stations : public testing::TestWithParam<StationCase> {};

TEST_P(Stations, FindTheFootOrTheReason)
{
    const StationCase& c = GetParam();
    const Foot foot = solve(along_x(c.a, c.sx, c.sy));
    EXPECT_EQ(foot.reason, c.reason);
    if (c.reason == Reason::answer) {
        EXPECT_EQ(station(foot.l), c.station);
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, Stations, testing::Values(
    StationCase{"on_the_main_tangent", 100, 170000, 0, Reason::answer, "133.627"},
    StationCase{"first_estimate_past_the_right_angle", 100, 190000, 0,
                Reason::first_past_right_angle, nullptr},
    StationCase{"beyond_a_centre_of_curvature", 60, 9899.022714, 181889.805323, Reason::answer,
                "19.604"},
    // The estimates alternate in the last digits; they come to rest.
    StationCase{"estimates_repeat", 60, 50133.715303, 6007.247584, Reason::answer, "50.781"},
    StationCase{"mirrored_repeat", -60, 50133.715303, -6007.247584, Reason::answer, "50.781"},
    StationCase{"tangent_distance_below_tolerance", 100, 1e-10, 5000, Reason::answer, "0.000"},
    // Near the centres of curvature the estimates wander without end.
    StationCase{"wanders_past_the_pass_limit", 60, 9760.37, 184500.11, Reason::no_rest, nullptr},
    StationCase{"huge_parameter", 1e200, 30000, 5000, Reason::not_finite, nullptr},
    StationCase{"largest_parameter", 1.7976931348623157e308, 30000, 5000, Reason::not_finite,
                nullptr},
    StationCase{"far_subject_point", 100, 1e300, 1e300, Reason::first_past_right_angle, nullptr},
    StationCase{"later_estimate_past_the_right_angle", 60, 5000, 520000,
                Reason::later_past_right_angle, nullptr},
    StationCase{"behind", 60, -1, 0, Reason::behind, nullptr},
    StationCase{"on_the_start_normal", 60, 0, 5000, Reason::start_normal, nullptr}),
    [](const testing::TestParamInfo<StationCase>& info) { return info.param.name; });

// Mirroring the subject point and negating the parameter mirrors the foot
// about the main tangent and keeps the station, bit for bit.
TEST(Solve, MirrorsWithTheParameter)
{
    const double points[][2] = {{30000, 5000}, {45000, -4000}, {170000, 0},
                                {80000, 20000}, {60000, -70000}};
    for (auto& p : points) {
        const Foot plus = solve(along_x(50, p[0], p[1]));
        const Foot minus = solve(along_x(-50, p[0], -p[1]));
        EXPECT_EQ(plus.reason, minus.reason) << p[0] << ' ' << p[1];
        EXPECT_EQ(plus.l, minus.l) << p[0] << ' ' << p[1];
        EXPECT_EQ(plus.x, minus.x) << p[0] << ' ' << p[1];
        EXPECT_EQ(plus.y, -minus.y) << p[0] << ' ' << p[1];
    }
}

// Subject points all over the inside of the curve, near the centres of
// curvature too: every question ends, and an answer is finite.
TEST(Solve, EveryQuestionEnds)
{
    for (int i = 0; i <= 24; ++i) {
        for (int j = 0; j <= 24; ++j) {
            const Foot foot = solve(along_x(60, 4000 * i + 7, 9000 * j - 3));
            if (foot.reason == Reason::answer) {
                EXPECT_TRUE(std::isfinite(foot.x) && std::isfinite(foot.y) && std::isfinite(foot.l))
                    << i << ' ' << j;
            }
            EXPECT_LE(foot.passes, pass_limit);
        }
    }
}

// A main tangent's frame computed once serves every subject point of it.
TEST(Solve, OneFrameForManyPoints)
{
    const Question q{.a = 37.5, .curve = -1, .angle = 2.75, .bpx = -12345.6, .bpy = 67890.1,
                     .sx = 0, .sy = 0};
    const Frame main_tangent = frame(q.angle);
    for (int i = 0; i < 200; ++i) {
        Question each = q;
        each.sx = q.bpx - 300 * i;
        each.sy = q.bpy + 171 * i - 9000;
        const Foot once = solve(each, main_tangent), afresh = solve(each);
        EXPECT_EQ(once.reason, afresh.reason);
        EXPECT_EQ(once.x, afresh.x);
        EXPECT_EQ(once.y, afresh.y);
        EXPECT_EQ(once.l, afresh.l);
    }
}

// Many questions from several threads at once give the bits of one thread.
TEST(Solve, ThreadsGiveTheBitsOfOne)
{
    std::vector<Question> questions;
    for (int i = 0; i < 4000; ++i) {
        const double a = 20 + i % 480;
        questions.push_back(Question{.a = a, .curve = i % 2 ? -1.0 : 1.0, .angle = 0.001 * i,
                                     .bpx = 1000.0 * i, .bpy = -500.0 * i,
                                     .sx = 1000.0 * i + 997 * (i % 211), .sy = -500.0 * i + 613 * (i % 97)});
    }
    std::vector<Foot> one(questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i)
        one[i] = solve(questions[i]);

    constexpr int threads = 8;
    std::vector<Foot> many(questions.size());
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (std::size_t i = t; i < questions.size(); i += threads)
                many[i] = solve(questions[i]);
        });
    for (std::thread& th : pool)
        th.join();
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(many[i].reason, one[i].reason) << i;
        EXPECT_EQ(many[i].passes, one[i].passes) << i;
        // Bit patterns, so that two NaNs compare equal too.
        EXPECT_EQ(std::memcmp(&many[i].x, &one[i].x, sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&many[i].y, &one[i].y, sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&many[i].l, &one[i].l, sizeof(double)), 0) << i;
    }
}

}  // namespace
