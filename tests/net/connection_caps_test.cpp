/*
 * Checks the limits on open connections by replaying admit and release steps against a fresh
 * ConnectionCaps for each case and comparing the answers and the final count.
 */
#include "net/connection_caps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ConnectionCaps, AFewPerHostAndABoundInAll)
{
    struct Step {
        bool admit;  // else release
        DWORD address;
        bool admitted;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int count;
    } const cases[] = {
        {"a host up to its cap", {{true, 1, true}, {true, 1, true}, {true, 1, false}, {true, 2, true}}, 3},
        {"a closed connection makes room", {{true, 1, true}, {true, 1, true}, {false, 1, true}, {true, 1, true}}, 2},
        {"the bound in all holds for every host",
         {{true, 1, true}, {true, 2, true}, {true, 3, true}, {true, 4, true}, {true, 5, false}}, 4},
        {"a release never counted changes nothing", {{false, 9, true}, {true, 9, true}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two connections per host and four in all. In the first case host 1 is refused its third
        // while host 2 still gets in, which leaves 3: a refused step is not counted.
        ConnectionCaps caps(2, 4);
        for (const Step& step : c.steps) {
            if (step.admit)
                EXPECT_EQ(caps.Admit(step.address), step.admitted) << "host " << step.address;
            else
                caps.Release(step.address);
        }
        EXPECT_EQ(caps.Count(), c.count);
    }
}

}  // namespace
