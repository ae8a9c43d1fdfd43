// Transforms and the clothoid point: their contracts, and their exact bits.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using namespace foot;

TEST(Pi, HasTheBitsOfAtan2ZeroMinusOne)
{
    EXPECT_EQ(pi, std::atan2(0.0, -1.0));
}

TEST(WlHenkan, OriginOfTheFrameIsZero)
{
    for (double a : {0.0, 0.3, -2.0, pi, 7.0}) {
        const Henkan henkan = wl_henkan(a, 12.5, -3.25, 12.5, -3.25);
        EXPECT_EQ(henkan.x, 0) << a;
        EXPECT_EQ(henkan.y, 0) << a;
    }
}

TEST(WlHenkan, QuarterTurnPutsPlusYOnTheLocalXAxis)
{
    const Henkan henkan = wl_henkan(pi / 2, 0, 0, 0, 1);
    EXPECT_DOUBLE_EQ(henkan.x, 1);
    EXPECT_NEAR(henkan.y, 0, 1e-16);
}

TEST(Henkan, LocalToWorldAndBackRoundTrips)
{
    struct Frame { double a, x0, y0, u, v; };
    for (Frame f : {Frame{0.7, 2000, 1000, 35.5, -12}, Frame{-2.9, -1e4, 3e3, 1e5, 7},
                    Frame{pi, 0, 0, 1, 1}, Frame{0, 5, 5, -3, 4}}) {
        Henkan henkan = lw_henkan(f.a, f.x0, f.y0, f.u, f.v);
        henkan = wl_henkan(f.a, f.x0, f.y0, henkan.x, henkan.y);
        EXPECT_NEAR(henkan.x, f.u, 1e-9 * (1 + std::fabs(f.x0)));
        EXPECT_NEAR(henkan.y, f.v, 1e-9 * (1 + std::fabs(f.y0)));
    }
}

TEST(LwHenkan, RotatesByTheAngleThenShifts)
{
    Henkan henkan = lw_henkan(pi / 2, 10, 20, 3, 0);
    EXPECT_NEAR(henkan.x, 10, 1e-15);
    EXPECT_DOUBLE_EQ(henkan.y, 23);
    henkan = lw_henkan(0, 10, 20, 3, -4);
    EXPECT_EQ(henkan.x, 13);
    EXPECT_EQ(henkan.y, 16);
}

// Both transforms, exactly; the frame forms give the same bits.
struct HenkanPin {
    double a, x0, y0, x, y;
    Henkan wl, lw;
};

const HenkanPin henkan_pins[] = {
    {0x1.6666666666666p-1, 0x1.f4p+10, 0x1.f4p+9, 0x1.1cp+5, -0x1.8p+3,
     {-0x1.0d4f628532fa6p+11, 0x1.eb8b9c41dbabcp+8}, {0x1.fcb87b0ac8d72p+10, 0x1.fad8870ee6f4cp+9}},
    {-0x1.7333333333333p+1, -0x1.388p+13, 0x1.77p+11, 0x1.86ap+16, 0x1.cp+2,
     {-0x1.9e69532e3a1a7p+16, 0x1.c89e04190e518p+14}, {-0x1.a256244b041dep+16, -0x1.470eeb23bf6bap+14}},
    {0x1.921fb54442d18p+1, 0x0p+0, 0x0p+0, 0x1p+0, 0x1p+0,
     {-0x1.fffffffffffffp-1, -0x1.0000000000001p+0}, {-0x1.0000000000001p+0, -0x1.fffffffffffffp-1}},
    {0x1.921fb54442d18p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x1p+0,
     {0x1p+0, 0x1.1a62633145c07p-54}, {-0x1p+0, 0x1.1a62633145c07p-54}},
    {0x1p-1, 0x1.86p+6, 0x1.0666666666666p+4, 0x1.9p+6, 0x1.ep+5,
     {0x1.718cf161f0ea2p+4, 0x1.2883253a8dca7p+5}, {0x1.38fc464daf241p+7, 0x1.d3fd72a01caaap+6}},
    {0x1.3c083126e978dp+0, -0x1.60dc08p+28, 0x1.823cf4p+29, -0x1.5fe7e4p+28, 0x1.833118p+29,
     {0x1.0ebf3e71cd6bbp+21, -0x1.1557408cb2102p+18}, {-0x1.2bff6f38e7c44p+30, 0x1.5be980abfeeb7p+29}},
};

TEST(Henkan, ExactBits)
{
    for (const HenkanPin& p : henkan_pins) {
        const Henkan wl = wl_henkan(p.a, p.x0, p.y0, p.x, p.y);
        const Henkan lw = lw_henkan(p.a, p.x0, p.y0, p.x, p.y);
        EXPECT_EQ(wl.x, p.wl.x) << p.a;
        EXPECT_EQ(wl.y, p.wl.y) << p.a;
        EXPECT_EQ(lw.x, p.lw.x) << p.a;
        EXPECT_EQ(lw.y, p.lw.y) << p.a;
        const Henkan wl_turn = wl_henkan(turn(p.a), p.x0, p.y0, p.x, p.y);
        const Henkan lw_frame = lw_henkan(frame(p.a), p.x0, p.y0, p.x, p.y);
        EXPECT_EQ(wl_turn.x, wl.x);
        EXPECT_EQ(wl_turn.y, wl.y);
        EXPECT_EQ(lw_frame.x, lw.x);
        EXPECT_EQ(lw_frame.y, lw.y);
    }
}

TEST(Pola, AnglesAndLengths)
{
    struct Case { double x, y, a, l; };
    for (Case c : {Case{0, 0, 0, 0}, Case{-3, 0, pi, 3}, Case{0, -2, -pi / 2, 2},
                   Case{3, 4, std::atan2(4.0, 3.0), 5}, Case{-5, -0.0, pi, 5},
                   Case{-0.0, 0, 0, 0}, Case{-1, -1e-300, std::atan2(-1e-300, -1.0), 1}}) {
        const Pol pol = pola(c.x, c.y);
        EXPECT_EQ(pol.a, c.a) << c.x << ' ' << c.y;
        EXPECT_EQ(pol.l, c.l);
        EXPECT_EQ(pol.x, c.x);
        EXPECT_EQ(pol.y, c.y);
    }
}

struct PolaPin {
    double x, y, a, l;
};

const PolaPin pola_pins[] = {
    {0x1.8p+1, 0x1p+2, 0x1.dac670561bb4fp-1, 0x1.4p+2},
    {-0x1p+0, 0x1.56e1fc2f8f359p-997, 0x1.921fb54442d18p+1, 0x1p+0},
    {0x1.388p+13, 0x1.f4p+9, 0x1.983e282e2cc4cp-4, 0x1.3a0f0145a56f5p+13},
    {-0x1.cp+2, -0x1.cp+2, -0x1.2d97c7f3321d2p+1, 0x1.3cc8a99af5453p+3},
    {0x0.00000000007e8p-1022, 0x1.8p+1, 0x1.921fb54442d18p+0, 0x1.8p+1},
};

TEST(Pola, ExactBits)
{
    for (const PolaPin& p : pola_pins) {
        const Pol pol = pola(p.x, p.y);
        EXPECT_EQ(pol.a, p.a) << p.x << ' ' << p.y;
        EXPECT_EQ(pol.l, p.l) << p.x << ' ' << p.y;
    }
}

TEST(Rec, WritesOnlyTheVector)
{
    const Pol pol = rec(Pol{9, 8, 7, 6}, 2, pi / 2);
    EXPECT_NEAR(pol.x, 0, 1e-15);
    EXPECT_EQ(pol.y, 2);
    EXPECT_EQ(pol.a, 9);
    EXPECT_EQ(pol.l, 8);
}

// The clothoid.

TEST(Clothoid, DegenerateCallsKeepTheCentre)
{
    const Cloth previous = clothoid(100, 100, Cloth{});
    for (auto [a, l] : {std::pair{0.0, 100.0}, std::pair{100.0, 0.0}, std::pair{0.0, 0.0}}) {
        const Cloth cloth = clothoid(a, l, previous);
        EXPECT_EQ(cloth.a, 0);
        EXPECT_EQ(cloth.l, 0);
        EXPECT_EQ(cloth.r, 0);
        EXPECT_EQ(cloth.t, 0);
        EXPECT_EQ(cloth.x, 0);
        EXPECT_EQ(cloth.y, 0);
        EXPECT_EQ(cloth.xm, previous.xm);
        EXPECT_EQ(cloth.dr, previous.dr);
    }
}

TEST(Clothoid, TabulatedPoints)
{
    Cloth cloth = clothoid(100, 100, Cloth{});
    EXPECT_DOUBLE_EQ(cloth.r, 100);
    EXPECT_EQ(cloth.t, 0.5);
    EXPECT_NEAR(cloth.x, 97.52877, 5e-6);
    EXPECT_NEAR(cloth.y, 16.37140, 5e-6);
    EXPECT_NEAR(cloth.xm, 49.58621, 5e-6);
    EXPECT_NEAR(cloth.dr, 4.12966, 5e-6);

    cloth = clothoid(100, 100 * std::sqrt(pi), Cloth{});
    EXPECT_NEAR(cloth.t, pi / 2, 1e-15);
    EXPECT_NEAR(cloth.r, 56.41896, 5e-6);
    EXPECT_NEAR(cloth.x, 138.23251, 5e-6);
    EXPECT_NEAR(cloth.y, 77.67941, 5e-6);
}

TEST(Clothoid, SmallAnglesApproachTheStraight)
{
    const double l = 1e-3;
    const Cloth cloth = clothoid(100, l, Cloth{});
    EXPECT_DOUBLE_EQ(cloth.x, l);
    EXPECT_DOUBLE_EQ(cloth.y, l * l / (6 * cloth.r));
    EXPECT_DOUBLE_EQ(cloth.xm, l / 2);
}

// All eight fields, exactly, from below the series' first term to past a
// right angle; both signs of A.
const Cloth cloth_pins[] = {
    {0x1.9p+6, 0x1.2515fdab8464ep-8, 0x1.10f51fd1eb68ep+21, 0x1.12e0be826d695p-30,
     0x1.2515fdab8464ep-8, 0x1.a3991e79934e8p-40, 0x1.2515fdab8464ep-9, 0x1.a3991e79934e8p-40},  // A 100, tau 1e-09
    {0x1.9p+6, 0x1.91530bd7c536ep-6, 0x1.8eae1296f5be2p+18, 0x1.01b2b29a4692bp-25,
     0x1.91530bd7c536ep-6, 0x1.0d5301bfa13ap-32, 0x1.91530bd7c536fp-7, 0x1.17efe1d0996bcp-34},  // A 100, tau 3e-08
    {0x1.9p+6, 0x1.21a1851ff630ap-3, 0x1.1436ad992f25p+16, 0x1.0c6f7a0b5ed8dp-20,
     0x1.21a1851ff610cp-3, 0x1.94eef34d5c5efp-25, 0x1.21a1851ff625fp-4, 0x1.94d34da5ac1fp-27},  // A 100, tau 1e-06
    {0x1.9p+6, 0x1.1e3779b97f4a8p+2, 0x1.17822cdf264ecp+11, 0x1.0624dd2f1a9fcp-10,
     0x1.1e3777d94e277p+2, 0x1.86c7fb1063591p-10, 0x1.1e3779196ee6fp+1, 0x1.86c7fbfad8c9cp-12},  // A 100, tau 0.001
    {0x1.9p+6, 0x1.c48c6001f0acp+3, 0x1.618dab0184066p+9, 0x1.47ae147ae147bp-7,
     0x1.c48b376d47751p+3, 0x1.822bfcb9d896cp-5, 0x1.c48bfd25ac45p+2, 0x1.822c571c5a1a4p-7},  // A 100, tau 0.01
    {0x1.9p+6, 0x1.65c55827df1d2p+5, 0x1.bf36ae31d6e46p+7, 0x1.999999999999ap-4,
     0x1.6569cc237cfbep+5, 0x1.7d598a5dde5f8p+0, 0x1.65a6d2b5152ecp+4, 0x1.7d7c6ab907e44p-2},  // A 100, tau 0.1
    {0x1.9p+6, 0x1.9p+6, 0x1.9p+6, 0x1p-1,
     0x1.861d7592eac04p+6, 0x1.05f14610800fcp+4, 0x1.8cb091782bb64p+5, 0x1.084c5d397a258p+2},  // A 100, tau 0.5
    {0x1.9p+6, 0x1.1ad7bc01366b8p+7, 0x1.1ad7bc01366b8p+6, 0x1p+0,
     0x1.ffad19fdc8ef3p+6, 0x1.5f074c9384392p+5, 0x1.11ac180dd22a9p+6, 0x1.6befd9239cbe8p+3},  // A 100, tau 1
    {0x1.9p+6, 0x1.5a6900584fbe5p+7, 0x1.cde155cb14fdcp+5, 0x1.8p+0,
     0x1.142d910ccd7f9p+7, 0x1.2691ebb73869fp+6, 0x1.41fe904ecd3acp+6, 0x1.3fdd229833aecp+4},  // A 100, tau 1.5
    {0x1.9p+6, 0x1.627da31d55b0bp+7, 0x1.c35a06d6812dbp+5, 0x1.921fb54442d17p+0,
     0x1.14770b0aba52ap+7, 0x1.36b7b79c0d475p+6, 0x1.474112aa340e6p+6, 0x1.542ad0c332c24p+4},  // A 100, tau 1.5708
    {0x1.9p+6, 0x1.65c55827df1d2p+7, 0x1.bf36ae31d6e46p+5, 0x1.999999999999ap+0,
     0x1.146acd332d1e7p+7, 0x1.3d46e4b95eefap+6, 0x1.4952abd96db41p+6, 0x1.5c904cd74dcc4p+4},  // A 100, tau 1.6
    {0x1.9p+6, 0x1.9p+7, 0x1.9p+5, 0x1p+1,
     0x1.0b09ead048b9p+7, 0x1.8f0cab0f5c552p+6, 0x1.6037ce64f2cb4p+6, 0x1.cf47ccf9de434p+4},  // A 100, tau 2
    {0x1.9p+6, 0x1.e9e5dff4e43d8p+7, 0x1.46993ff898291p+5, 0x1.7ffffffffffffp+1,
     0x1.8dc0c8579c307p+6, 0x1.f89250a62ad08p+6, 0x1.76b55046a3743p+6, 0x1.6736d9a365d36p+5},  // A 100, tau 3
    {0x1.ep+5, 0x1.5fb3fd343879p-9, 0x1.478c8c9580e45p+20, 0x1.12e0be826d694p-30,
     0x1.5fb3fd343879p-9, 0x1.f7848af84a5dfp-41, 0x1.5fb3fd343879p-10, 0x1.f7848af84a5dfp-41},  // A 60, tau 1e-09
    {0x1.ep+5, 0x1.e196db02eca84p-7, 0x1.de6a7cb526e42p+17, 0x1.01b2b29a4692bp-25,
     0x1.e196db02eca84p-7, 0x1.4330687f8e45ap-33, 0x1.e196db02eca85p-8, 0x1.4feca893eb4e4p-35},  // A 60, tau 3e-08
    {0x1.ep+5, 0x1.5b8e9fbff43a6p-4, 0x1.4b74d0516bc5fp+15, 0x1.0c6f7a0b5ed8ep-20,
     0x1.5b8e9fbff4142p-4, 0x1.e5eb8a5cd53eep-26, 0x1.5b8e9fbff42d9p-5, 0x1.e5ca5d2d34f3p-28},  // A 60, tau 1e-06
    {0x1.ep+5, 0x1.5775c544ff263p+1, 0x1.4f6902a5612b4p+10, 0x1.0624dd2f1a9fcp-10,
     0x1.5775c304c42f5p+1, 0x1.d4effa13aa6adp-11, 0x1.5775c484eb7b7p+0, 0x1.d4effb2d04254p-13},  // A 60, tau 0.001
    {0x1.ep+5, 0x1.0f876ccdf6cd9p+3, 0x1.a8439a01d1a14p+8, 0x1.47ae147ae147ap-7,
     0x1.0f86badb2adfdp+3, 0x1.cf67fc12371b1p-6, 0x1.0f87317d00f63p+2, 0x1.cf6868886c1ecp-8},  // A 60, tau 0.01
    {0x1.ep+5, 0x1.ad5336963eefbp+4, 0x1.0c54021de755ep+7, 0x1.9999999999998p-4,
     0x1.ace55b5dc92e2p+4, 0x1.c99ea60a3e0bfp-1, 0x1.ad2e9672e637fp+3, 0x1.c9c880113caa4p-3},  // A 60, tau 0.1
    {0x1.ep+5, 0x1.ep+5, 0x1.ep+5, 0x1p-1,
     0x1.d42359e38019ep+5, 0x1.3a54ba7a33462p+3, 0x1.dc0714f69adabp+4, 0x1.3d286fde92938p+1},  // A 60, tau 0.5
    {0x1.ep+5, 0x1.536948017481p+6, 0x1.536948017481p+5, 0x1p+0,
     0x1.330175feabc2bp+6, 0x1.a53bf57dd1de3p+4, 0x1.48681cdd62997p+5, 0x1.b4b96af788e48p+2},  // A 60, tau 1
    {0x1.ep+5, 0x1.9fb1339d2c7dfp+6, 0x1.1520cd1372febp+5, 0x1.7ffffffffffffp+0,
     0x1.4b69e1429032bp+6, 0x1.617be7a8aa18bp+5, 0x1.8264ad2b5cacep+5, 0x1.7fd6298371384p+3},  // A 60, tau 1.5
    {0x1.ep+5, 0x1.a96390899a073p+6, 0x1.0ecf9db3e71b7p+5, 0x1.921fb54442d16p+0,
     0x1.4bc20d4012c99p+6, 0x1.74dc75ee76556p+5, 0x1.88b47ccc3e77bp+5, 0x1.983360ea3ce88p+3},  // A 60, tau 1.5708
    {0x1.ep+5, 0x1.ad5336963eefbp+6, 0x1.0c54021de755ep+5, 0x1.9999999999998p+0,
     0x1.4bb35ca3cfbe1p+6, 0x1.7cbb78de71ec3p+5, 0x1.8b30016b50718p+5, 0x1.a246c29bf6f4cp+3},  // A 60, tau 1.6
    {0x1.ep+5, 0x1.ep+6, 0x1.ep+4, 0x1p+1,
     0x1.40724cf9f0dep+6, 0x1.dedc0078d532fp+5, 0x1.a6a95e12bcf3fp+5, 0x1.15f7e162b88ecp+4},  // A 60, tau 2
    {0x1.ep+5, 0x1.25f0532c88f1bp+7, 0x1.87eb1990b697bp+4, 0x1.7fffffffffffep+1,
     0x1.dd4dbd35eea0cp+5, 0x1.2ebe3063b349ep+6, 0x1.c1a66054c4253p+5, 0x1.af0e9ec413ca6p+4},  // A 60, tau 3
    {-0x1.ep+5, 0x1.5fb3fd343879p-9, 0x1.478c8c9580e45p+20, 0x1.12e0be826d694p-30,
     -0x1.5fb3fd343879p-9, -0x1.f7848af84a5dfp-41, -0x1.5fb3fd343879p-10, -0x1.f7848af84a5dfp-41},  // A -60, tau 1e-09
    {-0x1.ep+5, 0x1.e196db02eca84p-7, 0x1.de6a7cb526e42p+17, 0x1.01b2b29a4692bp-25,
     -0x1.e196db02eca84p-7, -0x1.4330687f8e45ap-33, -0x1.e196db02eca85p-8, -0x1.4feca893eb4e4p-35},  // A -60, tau 3e-08
    {-0x1.ep+5, 0x1.5b8e9fbff43a6p-4, 0x1.4b74d0516bc5fp+15, 0x1.0c6f7a0b5ed8ep-20,
     -0x1.5b8e9fbff4142p-4, -0x1.e5eb8a5cd53eep-26, -0x1.5b8e9fbff42d9p-5, -0x1.e5ca5d2d34f3p-28},  // A -60, tau 1e-06
    {-0x1.ep+5, 0x1.5775c544ff263p+1, 0x1.4f6902a5612b4p+10, 0x1.0624dd2f1a9fcp-10,
     -0x1.5775c304c42f5p+1, -0x1.d4effa13aa6adp-11, -0x1.5775c484eb7b7p+0, -0x1.d4effb2d04254p-13},  // A -60, tau 0.001
    {-0x1.ep+5, 0x1.0f876ccdf6cd9p+3, 0x1.a8439a01d1a14p+8, 0x1.47ae147ae147ap-7,
     -0x1.0f86badb2adfdp+3, -0x1.cf67fc12371b1p-6, -0x1.0f87317d00f63p+2, -0x1.cf6868886c1ecp-8},  // A -60, tau 0.01
    {-0x1.ep+5, 0x1.ad5336963eefbp+4, 0x1.0c54021de755ep+7, 0x1.9999999999998p-4,
     -0x1.ace55b5dc92e2p+4, -0x1.c99ea60a3e0bfp-1, -0x1.ad2e9672e637fp+3, -0x1.c9c880113caa4p-3},  // A -60, tau 0.1
    {-0x1.ep+5, 0x1.ep+5, 0x1.ep+5, 0x1p-1,
     -0x1.d42359e38019ep+5, -0x1.3a54ba7a33462p+3, -0x1.dc0714f69adabp+4, -0x1.3d286fde92938p+1},  // A -60, tau 0.5
    {-0x1.ep+5, 0x1.536948017481p+6, 0x1.536948017481p+5, 0x1p+0,
     -0x1.330175feabc2bp+6, -0x1.a53bf57dd1de3p+4, -0x1.48681cdd62997p+5, -0x1.b4b96af788e48p+2},  // A -60, tau 1
    {-0x1.ep+5, 0x1.9fb1339d2c7dfp+6, 0x1.1520cd1372febp+5, 0x1.7ffffffffffffp+0,
     -0x1.4b69e1429032bp+6, -0x1.617be7a8aa18bp+5, -0x1.8264ad2b5cacep+5, -0x1.7fd6298371384p+3},  // A -60, tau 1.5
    {-0x1.ep+5, 0x1.a96390899a073p+6, 0x1.0ecf9db3e71b7p+5, 0x1.921fb54442d16p+0,
     -0x1.4bc20d4012c99p+6, -0x1.74dc75ee76556p+5, -0x1.88b47ccc3e77bp+5, -0x1.983360ea3ce88p+3},  // A -60, tau 1.5708
    {-0x1.ep+5, 0x1.ad5336963eefbp+6, 0x1.0c54021de755ep+5, 0x1.9999999999998p+0,
     -0x1.4bb35ca3cfbe1p+6, -0x1.7cbb78de71ec3p+5, -0x1.8b30016b50718p+5, -0x1.a246c29bf6f4cp+3},  // A -60, tau 1.6
    {-0x1.ep+5, 0x1.ep+6, 0x1.ep+4, 0x1p+1,
     -0x1.40724cf9f0dep+6, -0x1.dedc0078d532fp+5, -0x1.a6a95e12bcf3fp+5, -0x1.15f7e162b88ecp+4},  // A -60, tau 2
    {-0x1.ep+5, 0x1.25f0532c88f1bp+7, 0x1.87eb1990b697bp+4, 0x1.7fffffffffffep+1,
     -0x1.dd4dbd35eea0cp+5, -0x1.2ebe3063b349ep+6, -0x1.c1a66054c4253p+5, -0x1.af0e9ec413ca6p+4},  // A -60, tau 3
    {0x1.388p+11, 0x1.c9f25c5bfedd9p-4, 0x1.aa7f01b7ffd3fp+25, 0x1.12e0be826d694p-30,
     0x1.c9f25c5bfedd8p-4, 0x1.47cf9fcefb152p-35, 0x1.c9f25c5bfedd7p-5, 0x1.47cf9fcefb152p-35},  // A 2500, tau 1e-09
    {0x1.388p+11, 0x1.3988e1409212ep-1, 0x1.3777fe85effc9p+23, 0x1.01b2b29a4692ap-25,
     0x1.3988e1409212ep-1, 0x1.a4d1b2bb6bea9p-28, 0x1.3988e1409212fp-2, 0x1.b566d0d5efb8p-30},  // A 2500, tau 3e-08
    {0x1.388p+11, 0x1.c48c6001f0acp+1, 0x1.af956f3f59a9cp+20, 0x1.0c6f7a0b5ed8ep-20,
     0x1.c48c6001f07a5p+1, 0x1.3c5aae14702a5p-20, 0x1.c48c6001f09b9p+0, 0x1.3c4514a96e792p-22},  // A 2500, tau 1e-06
    {0x1.388p+11, 0x1.bf36ae31d6e46p+6, 0x1.b4bb661cabdb1p+15, 0x1.0624dd2f1a9fcp-10,
     0x1.bf36ab438a1d9p+6, 0x1.314c3c24cd9d9p-5, 0x1.bf36ad37bd48cp+5, 0x1.314c3cdbf95dcp-7},  // A 2500, tau 0.001
    {0x1.388p+11, 0x1.618dab0184066p+8, 0x1.1436ad992f24fp+14, 0x1.47ae147ae147cp-7,
     0x1.618cc34d5fd38p+8, 0x1.2db25d713135ep+0, 0x1.618d5dc56e96p+7, 0x1.2db2a40e26652p-2},  // A 2500, tau 0.01
    {0x1.388p+11, 0x1.17822cdf264ecp+10, 0x1.5d62b816efe27p+12, 0x1.999999999999ap-4,
     0x1.173aa77bb9a4cp+10, 0x1.29edf41955baap+5, 0x1.176a549d788c7p+9, 0x1.2a0933608e2a6p+3},  // A 2500, tau 0.1
    {0x1.388p+11, 0x1.388p+11, 0x1.388p+11, 0x1p-1,
     0x1.30c703dac7663p+11, 0x1.9948fd79c818ap+8, 0x1.35e9f1a5e2266p+10, 0x1.9cf751a9cedacp+6},  // A 2500, tau 0.5
    {0x1.388p+11, 0x1.b9f115c1e508p+11, 0x1.b9f115c1e507ep+10, 0x1.0000000000001p+0,
     0x1.8fbf3c4e44fadp+11, 0x1.123db3d33f4cbp+10, 0x1.ab9ce59598625p+10, 0x1.1c5361a3d2748p+8},  // A 2500, tau 1
    {0x1.388p+11, 0x1.0ea20844fe4cbp+12, 0x1.68d80b06a8664p+10, 0x1.8p+0,
     0x1.af8732a401174p+11, 0x1.cc44004e48259p+10, 0x1.f71dc17b20abbp+10, 0x1.f3c9860dd0c18p+8},  // A 2500, tau 1.5
    {0x1.388p+11, 0x1.14f2276eeaf2p+12, 0x1.609e555794ebcp+10, 0x1.921fb54442d15p+0,
     0x1.affa0140c3212p+11, 0x1.e57f0ee3d4bf3p+10, 0x1.ff55ad29f1568p+10, 0x1.09c173187fa78p+9},  // A 2500, tau 1.5708
    {0x1.388p+11, 0x1.17822cdf264ecp+12, 0x1.5d62b816efe27p+10, 0x1.999999999999ap+0,
     0x1.afe6e09ff67f9p+11, 0x1.efbec561a4567p+10, 0x1.01489641ddb4bp+11, 0x1.1050bc0834c7ap+9},  // A 2500, tau 1.6
    {0x1.388p+11, 0x1.388p+12, 0x1.388p+10, 0x1p+1,
     0x1.a13f7ee571a11p+11, 0x1.37c1e5a400228p+11, 0x1.132b993eddaedp+11, 0x1.69f0182335a4ap+9},  // A 2500, tau 2
    {0x1.388p+11, 0x1.7ebb96f752501p+12, 0x1.fe4f73f46dc02p+9, 0x1.7ffffffffffffp+1,
     0x1.36be9c847205ep+11, 0x1.8a324f01d172ep+11, 0x1.24bda6b72fb2dp+11, 0x1.18a2da07a78d2p+10},  // A 2500, tau 3
};

TEST(Clothoid, ExactBits)
{
    for (const Cloth& p : cloth_pins) {
        const Cloth cloth = clothoid(p.a, p.l, Cloth{});
        EXPECT_EQ(cloth.a, p.a) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.l, p.l) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.r, p.r) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.t, p.t) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.x, p.x) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.y, p.y) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.xm, p.xm) << p.a << ' ' << p.l;
        EXPECT_EQ(cloth.dr, p.dr) << p.a << ' ' << p.l;
    }
}

TEST(ClothoidSeries, PassesDependOnTheAngleAlone)
{
    struct Case { double t; int passes; };
    for (Case c : {Case{0.5, 7}, Case{pi / 2, 12}, Case{3, 17}, Case{2.9e-8, 0}, Case{3.1e-8, 1}})
        EXPECT_EQ(clothoid_series(c.t).passes, c.passes) << c.t;
}

TEST(ClothoidSeries, EndsForEveryAngle)
{
    for (double t : {25.0, 700.0, 710.0, 721.0, 1e4, 1e30, 1e308, HUGE_VAL, double(NAN)})
        EXPECT_LT(clothoid_series(t).passes, 4000) << t;
    const Cloth cloth = clothoid(1, 1e6, Cloth{});  // tau 5e11
    EXPECT_EQ(cloth.t, 5e11);
    EXPECT_FALSE(std::isfinite(cloth.x) && std::isfinite(cloth.y));
}

TEST(Clothoid, NegativeArcLengthGivesTheSamePoint)
{
    const Cloth plus = clothoid(60, 37.5, Cloth{});
    const Cloth cloth = clothoid(60, -37.5, Cloth{});
    EXPECT_EQ(cloth.x, plus.x);
    EXPECT_EQ(cloth.y, plus.y);
    EXPECT_EQ(cloth.t, plus.t);
    EXPECT_EQ(cloth.xm, plus.xm);
    EXPECT_EQ(cloth.dr, plus.dr);
    EXPECT_EQ(cloth.l, -plus.l);
    EXPECT_EQ(cloth.r, -plus.r);
}

TEST(Clothoid, NegativeParameterMirrors)
{
    const Cloth plus = clothoid(60, 37.5, Cloth{});
    const Cloth cloth = clothoid(-60, 37.5, Cloth{});
    EXPECT_EQ(cloth.x, -plus.x);
    EXPECT_EQ(cloth.y, -plus.y);
    EXPECT_EQ(cloth.xm, -plus.xm);
    EXPECT_EQ(cloth.dr, -plus.dr);
}

// The clothoid integrated numerically: X = integral of cos(s^2 / (2 A^2)),
// Y = integral of sin, by composite Simpson in long double.
void quadrature(double a, double l, long double& x, long double& y)
{
    const int n = 20000;
    const long double h = static_cast<long double>(l) / n, a2 = 2.0L * a * a;
    x = 0;
    y = 0;
    for (int i = 0; i <= n; ++i) {
        const long double s = h * i, phase = s * s / a2;
        const int w = i == 0 || i == n ? 1 : i % 2 ? 4 : 2;
        x += w * std::cos(phase);
        y += w * std::sin(phase);
    }
    x *= h / 3;
    y *= h / 3;
}

TEST(Clothoid, AgreesWithQuadratureUpToARightAngle)
{
    for (double a : {1.0, 60.0, 100.0, 2500.0}) {
        for (int k = 1; k <= 40; ++k) {
            const double l = a * std::sqrt(pi) * k / 40;  // tau up to pi/2
            const Cloth cloth = clothoid(a, l, Cloth{});
            long double x, y;
            quadrature(a, l, x, y);
            EXPECT_NEAR(cloth.x, static_cast<double>(x), 2e-9 * l) << a << ' ' << l;
            EXPECT_NEAR(cloth.y, static_cast<double>(y), 2e-9 * l) << a << ' ' << l;
        }
    }
}

}  // namespace
