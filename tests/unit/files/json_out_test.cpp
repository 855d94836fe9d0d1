// The writer's numbers at the edges of the whole-number form: exact texts, integers kept
// as integers, what is no finite number refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "hostsim/files/json_out.h"

namespace {

TEST(JsonOutNumbers, WholeNumbersAtTheEdges)
{
    constexpr double kExact = 9007199254740992.0;  // 2^53: the last whole number every step of 1 reaches
    struct Case {
        double value;
        bool asInteger;
        const char* text;
        bool finite;
    };
    const Case cases[] = {
        {0.0, false, "0.0", true},
        {-0.0, false, "-0.0", true},
        {0.0, true, "0", true},
        {-3.0, false, "-3.0", true},
        {-3.0, true, "-3", true},
        {6000.0, false, "6000.0", true},
        {kExact, false, "9007199254740992.0", true},
        {-kExact, true, "-9007199254740992", true},
        {kExact + 2.0, false, "9007199254740994.0", true},
        {1e300, false, "1e+300", true},
        {-1e22, true, "-1e+22", true},
        {0.5, true, "0.5", true},
        {-2.5e-8, false, "-2.5e-08", true},
        {std::nan(""), false, "0.0", false},
        {-std::numeric_limits<double>::infinity(), true, "0", false},
    };
    for (const Case& c : cases) {
        qvsim::JsonOut out(64);
        EXPECT_EQ(out.number(c.value, c.asInteger), c.finite) << c.text;
        EXPECT_EQ(std::string(out.text()), c.text) << "for " << c.text;
    }
}

}  // namespace
