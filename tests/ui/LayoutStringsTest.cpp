/*
 * Checks the layout-text helpers against tables of cases. dimStr2pixels turns a length text such
 * as "50% - 20px" into pixels of a parent length, posStr2pixels turns a position text into the
 * pixel offset of an element inside its parent, and split cuts a text at a separator. Each length
 * case runs under its own LogCapture, so the error lines dimStr2pixels logs can be matched against
 * the one report the case expects. A last pair of tests checks the debug lines of a compound
 * length and the single error line of an unsupported position.
 */
#include "support/LogCapture.h"
#include "ui/LayoutStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace Vorlanex;

namespace {

// One row of the length table: the text, the parent length per cents are taken of, and the pixels
// expected back, with -1 for a text that gives no length.
struct LengthCase {
    std::string text;
    int parent;
    int expected;
    // The text reported in the error line "<text> is not supported" (an
    // operand's in a compound); empty when nothing is reported.
    std::string unsupported;
};

// The length of a text against a parent length.
const std::vector<LengthCase> kLengths{
    {"", 1280, -1, ""},
    {"100%", 1280, 1280, ""},
    {"50%", 768, 384, ""},
    {"136px", 1, 136, ""},
    {"136px", 5000, 136, ""},
    // 100 x 0.29 is 28.999999999999996 in double precision, truncated.
    {"29%", 100, 28, ""},
    {"58%", 50, 28, ""},
    {"-10px", 800, -10, ""},
    {"-10%", 1000, -100, ""},
    {"12.7%", 1000, 120, ""},
    {"5abcpx", 10, 5, ""},
    {"50% - 20px", 1000, 480, ""},
    {"10px + 5%", 1000, 60, ""},
    {"10px + 5px + 3px", 0, 15, ""},
    {"10px  + 5px", 0, -1, "+"}, // two blanks before the operator: no operator, "+" a term
    {"10px +  5px", 0, 9, ""},  // two blanks after it: an empty term, -1
    {"10px * 2px", 0, -1, ""},
    {"10px +", 0, -1, ""},
    {"12em", 100, -1, "12em"},
    {"abc + 5px", 100, 4, "abc"},
    // Number texts outside the format: unsupported, never a crash.
    {"px", 100, -1, "px"},
    {"%", 100, -1, "%"},
    {"abc%", 100, -1, "abc%"},
    {"-px", 100, -1, "-px"},
    {"99999999999px", 100, -1, "99999999999px"},
    {"2147483647px", 100, INT_MAX, ""},
    {"-2147483648px", 100, INT_MIN, ""},
    {"2147483648%", 100, -1, "2147483648%"},
    // Results beyond an int saturate.
    {"2147483647%", 1000, INT_MAX, ""},
    {"2147483647px + 2147483647px", 0, INT_MAX, ""},
};

TEST(LayoutStrings, Lengths)
{
    for (const auto& c : kLengths) {
        // A new capture for each case, so lines logged for one text are never counted against the
        // next.
        TestSupport::LogCapture log;
        // The text and parent are printed with a failure so the failing row of the table is named.
        EXPECT_EQ(Utils::dimStr2pixels(c.text, c.parent), c.expected) << '"' << c.text << "\" of " << c.parent;
        std::vector<std::string> reported;
        for (const auto& line : log.lines())
            if (line.level == "error" && line.source == "Utils::dimStr2pixels")
                reported.push_back(line.message);
        std::vector<std::string> expected;
        // An empty unsupported field expects no error line at all, so a case that reports
        // something it should not also fails.
        if (!c.unsupported.empty())
            expected.push_back(c.unsupported + " is not supported");
        EXPECT_EQ(reported, expected) << '"' << c.text << '"';
    }
}

// A position text, the parent length, the element's own length and the expected offset from the
// parent's near edge.
struct PositionCase {
    std::string text;
    int parent;
    int element;
    int expected;
};

// A leading minus measures from the far edge, less the element: "-10px" in 800 for 136 is 800 -
// 136 - 10 = 654, "-10%" in 1000 for 100 is 1000 - 100 - 100 = 800, and "-0% - 10px" in 800 for
// 100 is (800 - 100) - 10 = 690.
const std::vector<PositionCase> kPositions{
    {"", 800, 100, -1},
    {"-0%", 800, 136, 664},
    {"-0px", 800, 136, 664},
    {"-10px", 800, 136, 654},
    {"-10%", 1000, 100, 800},
    {"10px", 1, 1, 10},
    {"10px", 5000, 700, 10},
    {"30%", 1366, 406, 409},
    {"0%", 1280, 120, 0},
    {"50%", 768, 318, 384},
    // Each term of a compound is judged by itself.
    {"-0% - 10px", 800, 100, 690},
    {"50% + -0px", 1000, 100, 1400},
    {"10px  + 5px", 100, 10, -1},
    {"10px / 5px", 100, 10, -1},
    {"12em", 100, 10, -1},
    {"-px", 100, 10, -1},
    {"-2147483648px", 100, 200, INT_MIN}, // saturates
};

TEST(LayoutStrings, Positions)
{
    for (const auto& c : kPositions)
        EXPECT_EQ(Utils::posStr2pixels(c.text, c.parent, c.element), c.expected)
            << '"' << c.text << "\" in " << c.parent << " for " << c.element;
}

TEST(LayoutStrings, LogsCompoundLengthsAndUnsupportedPositions)
{
    TestSupport::LogCapture log;
    Utils::dimStr2pixels("50% - 20px", 1000);
    EXPECT_TRUE(log.contains("complex dimension with 3 items", "debug"));
    EXPECT_TRUE(log.contains("Operators: 500 - 20", "debug"));
    EXPECT_TRUE(log.contains("result: 480", "debug"));
    log.clear();
    Utils::dimStr2pixels("10px +", 1000);
    EXPECT_TRUE(log.contains("complex dimension with 2 items"));
    // The incomplete compound still returns -1, as in the table, but no "result: -1" line may be
    // logged for it.
    EXPECT_FALSE(log.contains("result: -1"));
    log.clear();
    Utils::posStr2pixels("4em", 100, 10);
    // Exactly one line, and its source is posStr2pixels, not dimStr2pixels.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].source, "Utils::posStr2pixels");
    EXPECT_EQ(log.lines()[0].message, "4em is not supported");
}

// Two blanks in a row, or a trailing blank, give an empty piece, and an empty text gives one empty
// piece.
TEST(LayoutStrings, SplitKeepsEmptyPieces)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases{
        {"a b c", {"a", "b", "c"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
        {"abc", {"abc"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        // Starting with "kept" shows that split appends to what the vector already holds rather
        // than clearing it.
        std::vector<std::string> out{"kept"};
        Utils::split(c.text, " ", out);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << '"' << c.text << '"';
    }
}

} // namespace
