/*
 * Runs exitStatusOf over a table of cases. A returned status passes through with nothing written,
 * while any exception escaping the run gives status 1 and one line on the given stream, with
 * what() appended for a std::exception.
 */
#include "app/ExitStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace Vorlanex;

TEST(ExitStatusTest, AnExceptionThatEscapesMainEndsItWithALineAndStatusOne)
{
    struct Case {
        const char* what;
        std::function<int()> run;
        int status;
        std::string said; // on standard error
    };
    const Case cases[] = {
        {"a normal run", [] { return 0; }, 0, ""},
        {"a start-up failure", [] { return 1; }, 1, ""},
        {"a standard exception", []() -> int { throw std::runtime_error("Could not initialize NanoVG!"); }, 1,
         "Vorlanex stopped on an unexpected error: Could not initialize NanoVG!\n"},
        {"anything else thrown", []() -> int { throw 42; }, 1, "Vorlanex stopped on an unexpected error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        EXPECT_EQ(exitStatusOf(c.run, errors), c.status);
        EXPECT_EQ(errors.str(), c.said);
    }
}
