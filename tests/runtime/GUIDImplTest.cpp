/*
 * Checks that two generate() calls give different 36-character texts, hex digits in groups split
 * by dashes at 8, 13, 18 and 23, each call overwriting what the string held.
 */
#include "runtime/GUIDImpl.h"

#include <gtest/gtest.h>

using namespace Vorlanex;

TEST(GUIDImplTest, GeneratesDistinctGuidTexts)
{
    GUIDImpl generator;
    // Non-empty on purpose: the length check below fails if generate() appends instead of
    // replacing.
    std::string first = "previous content that is replaced";
    std::string second;
    ASSERT_TRUE(generator.generate(first));
    ASSERT_TRUE(generator.generate(second));
    EXPECT_NE(first, second);
    for (const auto& guid : {first, second}) {
        ASSERT_EQ(guid.size(), 36u);
        for (size_t i = 0; i < guid.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(guid[i], '-');
            else
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i]))) << guid;
        }
    }
}
