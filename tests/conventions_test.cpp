// The conventions' texts: stations in every form read and written, with
// round trips at the forms' edges and malformed ones with their reasons;
// directions in degrees, gon and DMS, their roundings carried.
#include "files/conventions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

using namespace foot;

// Checks stations and directions as whole strings and exact doubles, with no tolerance.
// station_text and direction_text hand the writers a local buffer and make a string of the part
// written, at three decimals and with a point unless told otherwise. Tables feed the parameterised
// tests one row at a time, and plain tests add the comma, NaN, infinity and the smallest doubles.
// The round trips then read what the writers gave, so a change to one side alone shows up there.
std::string station_text(double v, StationForm form, Decimals decimals = Decimals::three,
                         DecimalMark mark = DecimalMark::point)
{
    char out[form_text_max];
    return std::string(out, write_station(v, form, decimals, mark, out));
}

struct WrittenStation {
    double value;
    const char *plain, *km, *ft100;  // three decimals (two for ft100)
    // Exact text has no padding after the decimal mark, nor the mark itself where nothing follows:
    // 5430 gives 5+430, while 1063.248 keeps the third decimal that ft100 rounds away.
    const char *km_exact, *ft100_exact;
};

void PrintTo(const WrittenStation& c, std::ostream* os)
{
    *os << c.plain;
}

class WriteStation : public testing::TestWithParam<WrittenStation> {};

TEST_P(WriteStation, InEveryForm)
{
    const WrittenStation& c = GetParam();
    EXPECT_EQ(station_text(c.value, StationForm::plain), c.plain);
    EXPECT_EQ(station_text(c.value, StationForm::km), c.km);
    EXPECT_EQ(station_text(c.value, StationForm::ft100), c.ft100);
    EXPECT_EQ(station_text(c.value, StationForm::km, Decimals::exact), c.km_exact);
    EXPECT_EQ(station_text(c.value, StationForm::ft100, Decimals::exact), c.ft100_exact);
}

// The digits come from the magnitude and the minus goes in front: 153.1 is 0 km and 153.1, or 1
// hundred and 53.1, hence -0+153.100 and -1+53.10. Whether the minus stays is settled after
// rounding: -0.004 keeps it at three decimals and loses it at two. Cases are named by index, since
// a test name can't hold a point or a plus.
INSTANTIATE_TEST_SUITE_P(Values, WriteStation, testing::Values(
    WrittenStation{1063.248, "1063.248", "1+063.248", "10+63.25", "1+063.248", "10+63.248"},
    WrittenStation{5430, "5430.000", "5+430.000", "54+30.00", "5+430", "54+30"},
    WrittenStation{-153.1, "-153.100", "-0+153.100", "-1+53.10", "-0+153.1", "-1+53.1"},
    WrittenStation{0, "0.000", "0+000.000", "0+00.00", "0+000", "0+00"},
    WrittenStation{-0.0, "0.000", "0+000.000", "0+00.00", "0+000", "0+00"},
    // Rounding carries into the kilometres, and the hundreds.
    WrittenStation{999.9995, "1000.000", "1+000.000", "10+00.00", "0+999.9995", "9+99.9995"},
    WrittenStation{99.995, "99.995", "0+099.995", "1+00.00", "0+099.995", "0+99.995"},
    // A negative value that rounds to zero has no minus, as plain has none.
    WrittenStation{-0.0004, "0.000", "0+000.000", "0+00.00", "-0+000.0004", "-0+00.0004"},
    WrittenStation{-0.004, "-0.004", "-0+000.004", "0+00.00", "-0+000.004", "-0+00.004"},
    WrittenStation{1e20, "100000000000000000000.000", "100000000000000000+000.000", "1000000000000000000+00.00",
                   "100000000000000000+000", "1000000000000000000+00"}),
    [](const testing::TestParamInfo<WrittenStation>& info) { return "at_" + std::to_string(info.index); });

// GoogleTest registers the table's tests as Values/WriteStation, so this plain suite can use the
// bare name without a clash.
TEST(WriteStation, MarksAndWhatIsNoNumber)
{
    EXPECT_EQ(station_text(1063.248, StationForm::km, Decimals::three, DecimalMark::comma), "1+063,248");
    EXPECT_EQ(station_text(1063.248, StationForm::plain, Decimals::exact, DecimalMark::comma), "1063,248");
    EXPECT_EQ(station_text(NAN, StationForm::km), "");
    EXPECT_EQ(station_text(-HUGE_VAL, StationForm::ft100), "");
    // The smallest double, written in full after its "+"; read back, a
    // subnormal is 0 by the numbers' grammar, the smallest normal itself.
    const std::string tiny = station_text(5e-324, StationForm::km, Decimals::exact);
    // The six characters of 0+000. and then 324 decimals, 323 zeros and the 5.
    EXPECT_EQ(tiny.size(), 330u);
    EXPECT_EQ(tiny.substr(0, 7) + tiny.substr(tiny.size() - 3), "0+000.0005");
    // With the minus and 324 decimals this text has 331 characters, so form_text_max can't go
    // below that.
    EXPECT_EQ(read_station(station_text(-DBL_MIN, StationForm::km, Decimals::exact)).value, -DBL_MIN);
}

struct ReadCase {
    const char* text;
    std::optional<double> value;
    const char* why;  // for none from a "+" form
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.text;
}

class ReadStation : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadStation, TakesEveryFormAndSaysWhyNot)
{
    const ReadCase& c = GetParam();
    const StationRead r = read_station(c.text);
    // A refused text must give no value at all, and an accepted one the very double of the
    // literal, with no allowance for an error from adding kilometres and metres.
    EXPECT_EQ(r.value, c.value);
    if (c.why != nullptr)
        EXPECT_STREQ(r.why, c.why);
    else
        EXPECT_EQ(r.why, nullptr);
}

// The count of digits between the + and the decimal mark picks the form: 5+430 has three and is 5
// * 1000 + 430, 54+30.00 has two and is 54 * 100 + 30, and 5+4, 5+4300 and 5+ fit neither. The +
// in 1e+3 belongs to the exponent, so that text is a plain number.
INSTANTIATE_TEST_SUITE_P(Texts, ReadStation, testing::Values(
    ReadCase{"1063.248", 1063.248, nullptr},
    ReadCase{"1+063.248", 1063.248, nullptr},
    ReadCase{"10+63.25", 1063.25, nullptr},
    ReadCase{"54+30.00", 5430, nullptr},
    ReadCase{"5+430", 5430, nullptr},
    ReadCase{"5+430.", 5430, nullptr},
    ReadCase{"-0+153.100", -153.1, nullptr},
    ReadCase{"0+999.9995", 999.9995, nullptr},
    ReadCase{"-0+000.0004", -0.0004, nullptr},
    ReadCase{"1e+3", 1000, nullptr},
    ReadCase{"abc", std::nullopt, nullptr},
    ReadCase{"5+43.0.0", std::nullopt, "a second decimal point"},
    ReadCase{"+12", std::nullopt, "nothing before the +"},
    ReadCase{"5++430", std::nullopt, "a second +"},
    ReadCase{"5+430+1", std::nullopt, "a second +"},
    ReadCase{"5+4", std::nullopt,
             "3 digits after the + for kilometres and metres (5+430.000), 2 for stations of 100 (54+30.00)"},
    ReadCase{"5+4300", std::nullopt,
             "3 digits after the + for kilometres and metres (5+430.000), 2 for stations of 100 (54+30.00)"},
    ReadCase{"1.5+430", std::nullopt, "not digits before the +"},
    ReadCase{"5+430m", std::nullopt, "text after the decimals"},
    ReadCase{"5+", std::nullopt,
             "3 digits after the + for kilometres and metres (5+430.000), 2 for stations of 100 (54+30.00)"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return "text_" + std::to_string(info.index); });

TEST(ReadStation, ADecimalCommaInEveryForm)
{
    EXPECT_EQ(read_station("1+063,248", DecimalMark::comma).value, 1063.248);
    EXPECT_EQ(read_station("1063,248", DecimalMark::comma).value, 1063.248);
    // The mark asked for is the one accepted: under comma, a point doesn't pass as a second way to
    // write decimals.
    EXPECT_FALSE(read_station("1+063.248", DecimalMark::comma).value);
}

// What is written reads back as the value rounded as written, in every form.
TEST(Stations, ReadBackAsWritten)
{
    for (const double v : {0.0, -0.0, 0.0005, -0.0004, 0.9995, 999.9995, 99.995, -99.995, 1063.248, -1063.2485,
                           123456.7894, 1e15, DBL_MIN}) {
        for (const StationForm form : {StationForm::plain, StationForm::km, StationForm::ft100}) {
            const std::string exact = station_text(v, form, Decimals::exact);
            EXPECT_EQ(read_station(exact).value, v == 0 ? 0.0 : v) << exact;
            const std::string rounded = station_text(v, form);
            // ft100 rounds to two decimals and plain to three, so 1063.248 would read back as
            // 1063.25 against 1063.248. The empty string marks that form as not compared.
            const std::string plain = form == StationForm::ft100 ? std::string() : station_text(v, StationForm::plain);
            if (!plain.empty()) {
                EXPECT_EQ(read_station(rounded).value, read_station(plain).value) << rounded;
            }
        }
    }
}

std::string direction_text(double degrees, AngleUnit unit, Decimals decimals = Decimals::three,
                           DecimalMark mark = DecimalMark::point)
{
    char out[form_text_max];
    return std::string(out, write_direction(degrees, unit, decimals, mark, out));
}

struct WrittenDirection {
    double degrees;
    const char *deg, *gon, *dms, *dms_exact;
};

void PrintTo(const WrittenDirection& c, std::ostream* os)
{
    *os << c.deg;
}

class WriteDirection : public testing::TestWithParam<WrittenDirection> {};

TEST_P(WriteDirection, InEveryUnit)
{
    const WrittenDirection& c = GetParam();
    EXPECT_EQ(direction_text(c.degrees, AngleUnit::deg), c.deg);
    EXPECT_EQ(direction_text(c.degrees, AngleUnit::gon), c.gon);
    EXPECT_EQ(direction_text(c.degrees, AngleUnit::dms), c.dms);
    EXPECT_EQ(direction_text(c.degrees, AngleUnit::dms, Decimals::exact), c.dms_exact);
}

// A full circle is 400 gon, so 90.5 degrees are 90.5 * 400 / 360 = 100.5556, written 100.556.
// 359.99999 lacks 0.036 seconds and stays at 59.964; 359.9999999 lacks 0.00036, rounds up and
// carries to 360-00-00.000 without wrapping to 000. The exact column pins the writer's
// floating-point steps: another order of operations could change its last digits.
INSTANTIATE_TEST_SUITE_P(Angles, WriteDirection, testing::Values(
    WrittenDirection{0, "0.000", "0.000", "000-00-00.000", "000-00-00"},
    WrittenDirection{90, "90.000", "100.000", "090-00-00.000", "090-00-00"},
    WrittenDirection{90.5, "90.500", "100.556", "090-30-00.000", "090-30-00"},
    // Just below the full circle, each as it rounds; exact seconds are those
    // of the double degrees times 3600.
    WrittenDirection{359.99999, "360.000", "400.000", "359-59-59.964", "359-59-59.96400000015274"},
    WrittenDirection{359.9999999, "360.000", "400.000", "360-00-00.000", "359-59-59.99963999981992"},
    // 59.9996 seconds round to the next minute, and a minute's 60 to the next degree.
    WrittenDirection{10 + 59 / 60.0 + 59.9996 / 3600, "11.000", "12.222", "011-00-00.000", "010-59-59.99959999999555"},
    WrittenDirection{10 + 30 / 60.0 + 59.9996 / 3600, "10.517", "11.685", "010-31-00.000", "010-30-59.99960000000283"},
    WrittenDirection{10 + 30 / 60.0 + 59.9994 / 3600, "10.517", "11.685", "010-30-59.999",
                     "010-30-59.999400000000605"}),
    [](const testing::TestParamInfo<WrittenDirection>& info) { return "at_" + std::to_string(info.index); });

TEST(WriteDirection, MarksAndExactGon)
{
    EXPECT_EQ(direction_text(90.5, AngleUnit::dms, Decimals::three, DecimalMark::comma), "090-30-00,000");
    EXPECT_EQ(direction_text(90.5, AngleUnit::gon, Decimals::three, DecimalMark::comma), "100,556");
    // The conversion may leave no residue here: a result one bit off 100 would show as a long row
    // of decimals.
    EXPECT_EQ(direction_text(90, AngleUnit::gon, Decimals::exact), "100");
    EXPECT_EQ(direction_text(NAN, AngleUnit::dms), "");
}

}  // namespace
