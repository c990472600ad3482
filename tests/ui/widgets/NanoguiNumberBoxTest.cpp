/*
 * Checks an editable number box: scroll steps, typed text that must read as a number within float
 * range, the static parser, and the hover outline. SetUp makes the callback append each value it
 * reports to told.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiNumberBox.h"

#include <string>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiNumberBox;

class NanoguiNumberBoxTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        box = new NanoguiNumberBox(screen.get());
        box->setEditable(true);
        box->setPosition({100, 100});
        box->setFixedSize({100, 24});
        box->setCallback([this](double value) { told.push_back(value); });
        layout();
    }

    NanoguiNumberBox* box = nullptr;
    std::vector<double> told;
};

TEST_F(NanoguiNumberBoxTest, ScrollingStepsTheValueAndTellsTheOwner)
{
    box->setValue(1.5);
    box->setScrollStep(0.1);
    // Step 0.1 from 1.5 gives 1.6, then two notches down give 1.4. Each notch calls the callback,
    // even with step 0, where the text stays "1.4".
    scrollAt(150, 112, true);
    EXPECT_EQ(box->TextBox::value(), "1.6");
    scroll(false);
    scroll(false);
    EXPECT_EQ(box->TextBox::value(), "1.4");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_NEAR(told[0], 1.6, 1e-9);
    EXPECT_NEAR(told[2], 1.4, 1e-9);

    box->setScrollStep(0);
    scroll(true);
    EXPECT_EQ(box->TextBox::value(), "1.4");
    EXPECT_EQ(told.size(), 4u);
    EXPECT_TRUE(below.seen.empty());
    EXPECT_TRUE(log.contains("scroll 1 0 1.4", "debug"));
}

TEST_F(NanoguiNumberBoxTest, TypedTextThatIsNoFloatNumberIsRefused)
{
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    // 3.4e38 is within float range and 3.5e38 is not. After a refused text the value stays at the
    // last accepted one.
    const Case cases[] = {{"-2.5", true, -2.5},  {"1e999", false, 0},   {"3.5e38", false, 0},
                          {"3.4e38", true, 3.4e38}, {"abc", false, 0},   {"12x", false, 0},
                          {"-1e-3", true, -0.001}};
    double shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        told.clear();
        clickAt(150, 112);
        // The key chord selects the whole text, so typing replaces it.
        tapKey("a", false, true);
        type(c.text);
        EXPECT_EQ(box->validFormat(), c.accepted);
        tapKey("Return");
        if (c.accepted)
            shown = c.value;
        EXPECT_DOUBLE_EQ(box->value(), shown);
        if (c.accepted)
            EXPECT_EQ(told, (std::vector<double>{c.value}));
        else
            EXPECT_TRUE(told.empty() || told.back() == shown);
    }
}

TEST_F(NanoguiNumberBoxTest, NumbersAreReadWhole)
{
    struct Case {
        const char* text;
        bool number;
    };
    // The whole string must parse. A trailing space, nan and inf are refused, hex is accepted, and
    // 1e39 is over the float range.
    const Case cases[] = {{"0", true},     {"-0.5", true},   {"1e38", true}, {"1e39", false}, {"1e999", false},
                          {"nan", false},  {"inf", false},   {"", false},    {"1.5 ", false}, {"0x10", true}};
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(NanoguiNumberBox::parseNumber(c.text, value), c.number) << '"' << c.text << '"';
    }
}

TEST_F(NanoguiNumberBoxTest, OutlinedWhileThePointerIsOverIt)
{
    pointAt(300, 300);
    EXPECT_LT(shot().countIf(100, 100, 100, 24, yellowish), 10);
    pointAt(150, 112);
    EXPECT_GT(shot().countIf(100, 100, 100, 24, yellowish), 60);
}

} // namespace
} // namespace WidgetTests
