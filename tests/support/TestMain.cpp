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
    return RUN_ALL_TESTS();
}
