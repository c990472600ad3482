#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"

#include "SkipPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// The services main creates before anything else, for every test.
class ProcessEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        Vorlanex::pathHandler = &_paths;
        Vorlanex::guidGenerator = &_guids;
    }
    void TearDown() override
    {
        Vorlanex::pathHandler = nullptr;
        Vorlanex::guidGenerator = nullptr;
    }

private:
    Vorlanex::PathImpl _paths;
    Vorlanex::GUIDImpl _guids;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Vorlanex::TestSupport::SkipPrinter::install(::testing::UnitTest::GetInstance()->listeners());
    ::testing::AddGlobalTestEnvironment(new ProcessEnvironment);
    const int status = RUN_ALL_TESTS();
    // Skipped, and nothing failed: ctest counts the case as skipped by this
    // status, which a sanitizer's report changes on its way out.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (status == 0 && unit.skipped_test_count() > 0 && unit.failed_test_count() == 0)
        return Vorlanex::TestSupport::SkipPrinter::skippedStatus;
    return status;
}
