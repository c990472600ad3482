#pragma once

#include <gtest/gtest.h>

#include <memory>

namespace Vorlanex::TestSupport {

// gtest's printer, but for the mark it gives a test that skips. ctest counts
// a test whose output holds that mark ("[  SKIPPED ]", which
// gtest_discover_tests looks for) as skipped, whatever else the output holds
// and whatever the process's exit status: a sanitizer's report printed
// before the skip, or as the process ends, would fail nothing. A test that
// skips is printed as one that ran, "(skipped)" after its name, and is
// judged by its output and exit status as any other: the tests' main ends a
// run that skipped with skippedStatus, which ctest takes for a skip, and
// which a sanitizer's report replaces by its own as the process ends.
class SkipPrinter final : public ::testing::TestEventListener {
public:
    static constexpr int skippedStatus = 77;

    // Takes the place of the default printer in listeners.
    static void install(::testing::TestEventListeners& listeners);

    void OnTestProgramStart(const ::testing::UnitTest& unit) override { _gtest->OnTestProgramStart(unit); }
    void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override
    {
        _gtest->OnTestIterationStart(unit, iteration);
    }
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& unit) override { _gtest->OnEnvironmentsSetUpStart(unit); }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit) override { _gtest->OnEnvironmentsSetUpEnd(unit); }
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { _gtest->OnTestSuiteStart(suite); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseStart(const ::testing::TestCase& suite) override { _gtest->OnTestCaseStart(suite); }
#endif
    void OnTestStart(const ::testing::TestInfo& test) override { _gtest->OnTestStart(test); }
    void OnTestDisabled(const ::testing::TestInfo& test) override { _gtest->OnTestDisabled(test); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override { _gtest->OnTestPartResult(result); }
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override { _gtest->OnTestSuiteEnd(suite); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseEnd(const ::testing::TestCase& suite) override { _gtest->OnTestCaseEnd(suite); }
#endif
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& unit) override
    {
        _gtest->OnEnvironmentsTearDownStart(unit);
    }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& unit) override
    {
        _gtest->OnEnvironmentsTearDownEnd(unit);
    }
    void OnTestIterationEnd(const ::testing::UnitTest& unit, int iteration) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override { _gtest->OnTestProgramEnd(unit); }

private:
    explicit SkipPrinter(::testing::TestEventListener* gtest) : _gtest(gtest) {}

    const std::unique_ptr<::testing::TestEventListener> _gtest;
};

} // namespace Vorlanex::TestSupport
