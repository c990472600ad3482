/*
 * Swaps gtest's default result printer for a SkipPrinter that wraps it, and passes events on to it
 * except where tests skipped.
 */
#include "SkipPrinter.h"

#include <cstdio>

namespace Vorlanex::TestSupport {

void SkipPrinter::install(::testing::TestEventListeners& listeners)
{
    ::testing::TestEventListener* gtest = listeners.Release(listeners.default_result_printer());
    if (gtest != nullptr)
        listeners.Append(new SkipPrinter(gtest));
}

void SkipPrinter::OnTestEnd(const ::testing::TestInfo& test)
{
    // Tests that did not skip are printed by gtest's own printer.
    if (!test.result()->Skipped())
        return _gtest->OnTestEnd(test);
    std::printf("[       OK ] %s.%s (skipped)\n", test.test_suite_name(), test.name());
    std::fflush(stdout);
}

void SkipPrinter::OnTestIterationEnd(const ::testing::UnitTest& unit, int iteration)
{
    // An iteration with no skipped test gets gtest's own summary.
    if (unit.skipped_test_count() == 0)
        return _gtest->OnTestIterationEnd(unit, iteration);
    std::printf("[==========] %d tests ran: %d passed, %d skipped, %d failed.\n", unit.test_to_run_count(),
                unit.successful_test_count(), unit.skipped_test_count(), unit.failed_test_count());
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            // The should_run check leaves out tests that were filtered out of this run.
            if (test.should_run() && test.result()->Failed())
                std::printf("[  FAILED  ] %s.%s\n", suite.name(), test.name());
        }
    }
    std::fflush(stdout);
}

} // namespace Vorlanex::TestSupport
