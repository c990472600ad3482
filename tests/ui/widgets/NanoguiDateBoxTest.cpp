/*
 * Tests daysInMonth and the date and datetime text boxes. It covers which texts pass as real
 * Gregorian dates and times, how typed or committed text is accepted or rolled back, and how a
 * picker of years, months or days follows the field under the caret. Most tests use a datetime box
 * whose callback records each text handed to the owner and returns the fixture's accept flag.
 * typeOver, caretRight and the fixture's click and key helpers drive the box like a user would.
 * The providers fill the picker's entries and also a second list of the entries that hold data.
 */
#include "WidgetFixture.h"

#include "ui/widgets/CalendarDays.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiDateBox.h"
#include "ui/widgets/NanoguiDatetimeBox.h"

#include <nanogui/button.h>
#include <nanogui/theme.h>

#include <GLFW/glfw3.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiDateBox;
using Vorlanex::NanoguiDatetimeBox;

TEST(CalendarDays, GregorianMonthLengths)
{
    struct Case {
        int year;
        int month;
        int days;
    };
    // Leap years: 2016, 2024 and 2000 have a 29 February, but 1900 and 2100 do not. Months 0 and
    // 13 are out of range and give 0 days.
    const Case cases[] = {{2015, 2, 28}, {2016, 2, 29}, {2024, 2, 29}, {2000, 2, 29}, {1900, 2, 28},
                          {2100, 2, 28}, {2015, 4, 30}, {2015, 12, 31}, {2015, 0, 0},   {2015, 13, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Vorlanex::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// The timeline's box: a datetime box of 180 x 30 at (100, 300) whose
// commits are recorded and accepted.
class NanoguiDateBoxTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The later tests expect this starting value, 2015-07-28 12:45:38, whenever nothing has
        // been committed.
        box = new NanoguiDatetimeBox(screen.get(), 2015, 7, 28, 12, 45, 38);
        box->setFontSize(18);
        box->setPosition({100, 300});
        box->setFixedSize({180, 30});
        // Returning the accept flag lets a test switch the owner to refusing commits.
        box->setCallback([this](const std::string& text) {
            committed.push_back(text);
            return accept;
        });
        // Layout comes before any click, so that (190, 315), the box centre at (100 + 90, 300 +
        // 15), hits the box.
        layout();
    }

    // Focuses the box, selects its whole text and types over it.
    void typeOver(const std::string& text)
    {
        if (!box->focused())
            clickAt(190, 315);
        // Selecting all before typing makes the typed text replace the old text instead of being
        // inserted into it.
        tapKey("a", false, true);
        type(text);
    }

    void caretRight(int steps)
    {
        for (int i = 0; i < steps; ++i)
            tapKey("Right");
    }

    NanoguiDatetimeBox* box = nullptr;
    std::vector<std::string> committed;
    bool accept = true;
};

TEST_F(NanoguiDateBoxTest, DatesAreCheckedAsRealGregorianDates)
{
    NanoguiDateBox* date = new NanoguiDateBox(screen.get(), 2015, 7, 28);
    EXPECT_EQ(date->value(), "2015-07-28");
    struct Case {
        const char* text;
        bool valid;
    };
    // Month and day need two zero-padded digits, and no trailing characters are allowed. A
    // negative year is refused. The year must fit int16_t, so 32767 passes and 32768 does not.
    const Case cases[] = {
        {"", false},           {"2015-07-28", true},  {"2015-02-29", false}, {"2016-02-29", true},
        {"2024-02-29", true},  {"2000-02-29", true},  {"1900-02-29", false}, {"2100-02-29", false},
        {"2015-04-31", false}, {"2015-04-00", false}, {"2015-00-10", false}, {"2015-13-01", false},
        {"-2015-07-28", false}, {"-1-01-01", false},  {"32767-12-31", true}, {"32768-01-01", false},
        {"99999999999-01-01", false}, {"2015-7-28", false}, {"2015-07-28 ", false}, {"2015-07-2x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date->checkValue(c.text), c.valid) << '"' << c.text << '"';

    // A successful check stores the parsed year, month and day.
    EXPECT_TRUE(date->checkValue("2016-02-29"));
    EXPECT_EQ(date->year(), 2016);
    EXPECT_EQ(date->month(), 2);
    EXPECT_EQ(date->day(), 29);
    // A failed check marks the field that failed as invalid: the month for month 13, the day for
    // 30 February.
    EXPECT_FALSE(date->checkValue("2015-13-01"));
    EXPECT_EQ(date->month(), NanoguiDateBox::invalid);
    EXPECT_FALSE(date->checkValue("2015-02-30"));
    EXPECT_EQ(date->day(), NanoguiDateBox::invalid);
}

TEST_F(NanoguiDateBoxTest, DatetimesAreCheckedAsRealTimes)
{
    EXPECT_EQ(box->value(), "2015-07-28 12:45:38");
    struct Case {
        const char* text;
        bool valid;
    };
    // The hour runs 0 to 23, and minutes and seconds run 0 to 59. A one-digit hour passes, but the
    // seconds are required and a negative hour is refused. The date part follows the date rules,
    // so 2100-02-29 fails here too.
    const Case cases[] = {
        {"2015-07-28 23:59:59", true},  {"2015-07-28 00:00:00", true},  {"2015-07-28 24:00:00", false},
        {"2015-07-28 12:60:00", false}, {"2015-07-28 12:00:60", false}, {"2015-07-28", false},
        {"2100-02-29 10:00:00", false}, {"2024-02-29 10:00:00", true},  {"2015-07-28 1:00:00", true},
        {"2015-07-28 12:00", false},    {"2015-07-28 -1:00:00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box->checkValue(c.text), c.valid) << '"' << c.text << '"';
    EXPECT_TRUE(log.contains("Check format 2015-07-28 23:59:59", "debug"));
}

TEST_F(NanoguiDateBoxTest, TypedDateThatIsNoRealDateIsRefusedWithTheErrorState)
{
    // The owner's years, as the timeline gives its configured ones.
    box->setYearBounds(2015, 2030);
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"2100-02-29 10:00:00", false}, {"2024-02-29 10:00:00", true},
                          {"-2024-02-29 10:00:00", false}, {"2024-13-01 10:00:00", false},
                          {"2031-01-01 00:00:00", false}, {"2014-12-31 23:59:59", false},
                          {"2030-12-31 23:59:59", true},  {"2015-01-01 00:00:00", true}};
    // Holds the last accepted text, which every refused case must leave showing.
    std::string shown = box->value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t commits = committed.size();
        typeOver(c.text);
        EXPECT_EQ(box->validFormat(), c.accepted);
        // While focused the box is drawn red when its text is refused.
        const Rgb inside = shot().at(110, 315);
        // Samples (110, 315), just inside the left edge. A refused text turns the box red, meaning
        // the red channel is more than 30 above the green.
        EXPECT_EQ(inside[0] > inside[1] + 30, !c.accepted) << inside[0] << " " << inside[1];
        tapKey("Return");
        if (c.accepted)
            shown = c.text;
        EXPECT_EQ(box->value(), shown);
        // After Return, the edited text goes back to the value, whether the text was accepted or
        // not.
        EXPECT_EQ(box->editedText(), shown) << "nothing of a refused text stays behind";
        if (c.accepted) {
            ASSERT_FALSE(committed.empty());
            EXPECT_EQ(committed.back(), c.text);
        }
        EXPECT_EQ(std::count(committed.begin(), committed.end(), std::string(c.text)), c.accepted ? 1 : 0);
        // A refused text hands nothing to the owner, not even the old value.
        EXPECT_EQ(committed.size(), commits + (c.accepted ? 1 : 0));
    }

    // A text the owner refuses leaves no trace either.
    accept = false;
    typeOver("2024-03-01 10:00:00");
    tapKey("Return");
    // The owner still receives the text, yet the box keeps the value it showed before.
    EXPECT_EQ(committed.back(), "2024-03-01 10:00:00");
    EXPECT_EQ(box->value(), shown);
    EXPECT_EQ(box->editedText(), shown);
}

TEST_F(NanoguiDateBoxTest, PickerOffersTheFieldUnderTheCaret)
{
    std::vector<std::string> asked;
    box->setYearsProvider([&](std::vector<int16_t>& years, std::vector<int16_t>&) {
        asked.push_back("years");
        years = {2014, 2015, 2016};
    });
    box->setMonthsProvider([&](std::vector<uint8_t>& months, std::vector<uint8_t>&, int16_t year) {
        asked.push_back("months of " + std::to_string(year));
        months = {1, 2, 3};
    });
    box->setDaysProvider([&](std::vector<uint8_t>& days, std::vector<uint8_t>&, int16_t year, uint8_t month) {
        asked.push_back("days of " + std::to_string(year) + "-" + std::to_string(month));
        days = {1, 2};
    });
    clickAt(190, 315); // focus: the caret at the start
    ASSERT_NE(box->picker(), nullptr);
    EXPECT_TRUE(box->picker()->visible());
    // Focusing puts the caret in the year field, and the test expects two requests for years at
    // that moment.
    EXPECT_EQ(asked, (std::vector<std::string>{"years", "years"}));

    struct Case {
        int caret;
        const char* offered; // null: no picker
    };
    // In 2015-07-28 12:45:38, caret positions 4, 5 to 7 and 8 to 10 offer years, months and days.
    // The time part, from 11 on, has no picker. The month is passed to the days provider as a
    // number, so the request reads 2015-7.
    const Case cases[] = {{4, "years"},          {5, "months of 2015"},    {7, "months of 2015"},
                          {8, "days of 2015-7"}, {10, "days of 2015-7"},   {11, nullptr},
                          {19, nullptr}};
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caret at " << c.caret);
        asked.clear();
        // The cases are in ascending order, so the caret moves only by the gap from the previous
        // case.
        caretRight(c.caret - at);
        at = c.caret;
        EXPECT_EQ(box->picker()->visible(), c.offered != nullptr);
        if (c.offered != nullptr) {
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back(), c.offered);
        }
    }
    // Losing the focus hides it; a box not being edited shows none.
    clickAt(500, 50);
    EXPECT_FALSE(box->picker()->visible());
    auto* date = new NanoguiDateBox(screen.get(), 2015, 7, 28);
    date->setPosition({100, 400});
    date->setFixedSize({140, 30});
    date->setDaysProvider([](std::vector<uint8_t>& days, std::vector<uint8_t>&, int16_t, uint8_t) { days = {1}; });
    layout();
    // (170, 415) is the centre of the second box, at (100 + 70, 400 + 15). A right click there
    // does not open the box's picker.
    clickAt(170, 415, GLFW_MOUSE_BUTTON_RIGHT);
    EXPECT_FALSE(date->picker()->visible());
}

TEST_F(NanoguiDateBoxTest, AfterAnInvalidMonthTheDaysAreAskedForMonth255)
{
    int askedMonth = 0;
    box->setDaysProvider([&](std::vector<uint8_t>& days, std::vector<uint8_t>&, int16_t, uint8_t month) {
        askedMonth = month;
        days = {1};
    });
    typeOver("2015-13-01 10:00:00");
    tapKey("Home");
    // Home and then nine steps right put the caret in the day field. With month 13 in the text,
    // the days are asked for month 255.
    caretRight(9);
    EXPECT_EQ(askedMonth, 255);
}

TEST_F(NanoguiDateBoxTest, PickerEntriesAreReusedAndShowWhichHoldData)
{
    // Offers the 30 years from 1990 to 2019, of which 2000 and 2005 hold data.
    box->setYearsProvider([](std::vector<int16_t>& years, std::vector<int16_t>& withData) {
        for (int16_t y = 1990; y < 2020; ++y)
            years.push_back(y);
        withData = {2000, 2005};
    });
    bool noMonths = false;
    box->setMonthsProvider([&](std::vector<uint8_t>& months, std::vector<uint8_t>&, int16_t) {
        if (!noMonths)
            months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    });
    clickAt(190, 315);
    Vorlanex::NanoguiAnchored* picker = box->picker();
    auto visibleButtons = [&] {
        int shown = 0;
        for (nanogui::Widget* child : picker->children())
            shown += child->visible() ? 1 : 0;
        return shown;
    };
    // One button per year, so index 10 is 1990 + 10 = 2000.
    ASSERT_EQ(picker->childCount(), 30);
    auto* entry2000 = dynamic_cast<nanogui::Button*>(picker->children()[10]);
    auto* entry1990 = dynamic_cast<nanogui::Button*>(picker->children()[0]);
    EXPECT_EQ(entry2000->caption(), "2000");
    // Entries that hold data get this orange text. The others keep the theme's text colour, and
    // year entries are 40 x 20.
    EXPECT_EQ(entry2000->textColor(), nanogui::Color(230, 150, 50, 250));
    EXPECT_EQ(entry1990->textColor(), screen->theme()->mTextColor);
    EXPECT_EQ(entry1990->fixedSize(), nanogui::Vector2i(40, 20));

    // The caret is now in the month field. The same 30 buttons are reused: 12 are shown, and the
    // first is relabelled 1 and narrowed to 20 x 20.
    caretRight(5);
    EXPECT_EQ(picker->childCount(), 30);
    EXPECT_EQ(visibleButtons(), 12);
    EXPECT_EQ(entry1990->caption(), "1");
    EXPECT_EQ(entry1990->fixedSize(), nanogui::Vector2i(20, 20));

    tapKey("Left");
    EXPECT_EQ(picker->childCount(), 30);
    // Back in the year field, all 30 entries are shown again.
    EXPECT_EQ(visibleButtons(), 30);

    // A provider with nothing to offer leaves the picker hidden.
    noMonths = true;
    // The caret is still in the month field, but the provider now leaves the list empty.
    caretRight(1);
    EXPECT_FALSE(picker->visible());
}

TEST_F(NanoguiDateBoxTest, ChoosingAnEntryWritesAndCommitsItsField)
{
    box->setYearsProvider([](std::vector<int16_t>& years, std::vector<int16_t>&) { years = {2015, 2016}; });
    box->setDaysProvider([](std::vector<uint8_t>& days, std::vector<uint8_t>&, int16_t, uint8_t) {
        days = {1, 2, 3, 4, 5};
    });
    auto clickEntry = [this](int index) {
        // The click targets the entry's position, so the picker must be laid out first.
        frame(); // lays the picker out beside the box
        clickOn(box->picker()->children()[static_cast<size_t>(index)]);
    };
    clickAt(190, 315);
    // Entry 1 of {2015, 2016} is 2016. Choosing it commits at once and keeps the rest of the
    // value.
    clickEntry(1);
    EXPECT_EQ(committed.back(), "2016-07-28 12:45:38");
    EXPECT_EQ(box->value(), "2016-07-28 12:45:38");

    clickAt(190, 315);
    caretRight(8);
    ASSERT_TRUE(box->picker()->visible());
    // Entry 4 of the days {1, 2, 3, 4, 5} is day 5, written zero-padded. The picker closes after
    // the choice.
    clickEntry(4);
    EXPECT_EQ(committed.back(), "2016-07-05 12:45:38");
    EXPECT_FALSE(box->picker()->visible());
}

TEST_F(NanoguiDateBoxTest, FieldsAreWrittenIntoTheEditedText)
{
    NanoguiDateBox* date = new NanoguiDateBox(screen.get(), 2015, 7, 28);
    struct Case {
        NanoguiDateBox* target;
        const char* before;
        char field;
        int value;
        const char* after;
    };
    // Each setter writes its field into the edited text and fills the missing later fields with
    // 01, plus 00:00:00 on the datetime box. Setting a day on a bare year changes nothing.
    const Case cases[] = {
        {date, "2015-07-28", 'y', 2016, "2016-07-28"},
        {date, "2015", 'y', 2016, "2016-01-01"},
        {box, "2015", 'y', 2016, "2016-01-01 00:00:00"},
        {date, "2015-07-28", 'm', 3, "2015-03-28"},
        {date, "2015-7", 'm', 3, "2015-03-01"},
        {box, "2015-7", 'm', 3, "2015-03-01 00:00:00"},
        {box, "2015-07-28 10:00:00", 'd', 5, "2015-07-05 10:00:00"},
        {box, "2015-07-", 'd', 5, "2015-07-05 00:00:00"},
        {date, "2015-07-2", 'd', 5, "2015-07-05"},
        {date, "2015", 'd', 5, "2015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.field << " " << c.value);
        c.target->setValue(c.before);
        if (c.field == 'y')
            c.target->setYear(static_cast<int16_t>(c.value), false);
        else if (c.field == 'm')
            c.target->setMonth(static_cast<uint8_t>(c.value), false);
        else
            c.target->setDay(static_cast<uint8_t>(c.value), false);
        EXPECT_EQ(c.target->editedText(), c.after);
        // With the commit flag false, the value stays at the text that was set.
        EXPECT_EQ(c.target->value(), c.before);
    }
    EXPECT_TRUE(committed.empty());
    // The log line shows the year written, followed by the edited text twice.
    EXPECT_TRUE(log.contains("setYear: 2016 2016-07-28 2016-07-28", "debug"));

    uint8_t day = 0;
    box->setValue("2015-07-28 12:45:38");
    // setValue had a full day, 28, so parseDay succeeds. Without a day field, after
    // setValue("2015-07"), it fails.
    EXPECT_TRUE(box->parseDay(day));
    EXPECT_EQ(day, 28);
    box->setValue("2015-07");
    EXPECT_FALSE(box->parseDay(day));
}

TEST_F(NanoguiDateBoxTest, CommitsOnlyRealDatesThatTheCallbackAccepts)
{
    // An impossible date, or a datetime with no time, is refused before the owner sees it.
    EXPECT_FALSE(box->commitValue("2100-02-29 10:00:00"));
    EXPECT_FALSE(box->commitValue("2015-07-28"));
    EXPECT_TRUE(committed.empty());
    EXPECT_EQ(box->value(), "2015-07-28 12:45:38");

    EXPECT_TRUE(box->commitValue("2024-02-29 10:00:00"));
    EXPECT_EQ(box->value(), "2024-02-29 10:00:00");
    EXPECT_TRUE(box->committed());

    accept = false;
    // When the owner refuses, the value rolls back, yet the owner's record still holds the refused
    // text.
    EXPECT_FALSE(box->commitValue("2016-01-01 00:00:00"));
    EXPECT_EQ(box->value(), "2024-02-29 10:00:00");
    EXPECT_TRUE(log.contains("Rollback to 2024-02-29 10:00:00", "debug"));
    EXPECT_EQ(committed, (std::vector<std::string>{"2024-02-29 10:00:00", "2016-01-01 00:00:00"}));
}

// Whatever refuses a commit, the box is left as it shows its value: the
// edited text that the next choice is written into, and the year, month and
// day that its picker asks for, are those of that value.
TEST_F(NanoguiDateBoxTest, ARefusedCommitLeavesTheValueShownToEdit)
{
    box->setYearBounds(2015, 2030);
    struct Case {
        const char* what;
        std::function<void()> commit;
        bool ownerAccepts;
    };
    const Case cases[] = {
        {"a text that is no date", [this] { box->commitValue("2100-02-29 10:00:00"); }, true},
        {"a year beyond the bounds", [this] { box->commitValue("2031-01-01 10:00:00"); }, true},
        {"a chosen year in which the day is no date", [this] { box->setYear(2025, true); }, true},
        {"a text the owner refuses", [this] { box->commitValue("2016-01-01 00:00:00"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->setValue("2024-02-29 10:00:00");
        accept = c.ownerAccepts;
        c.commit();
        EXPECT_EQ(box->value(), "2024-02-29 10:00:00");
        EXPECT_EQ(box->editedText(), "2024-02-29 10:00:00");
        EXPECT_EQ((std::array<int, 3>{box->year(), box->month(), box->day()}), (std::array<int, 3>{2024, 2, 29}));
    }
    // Only the owner-refused case reaches the callback, so the record holds one text.
    EXPECT_EQ(committed, std::vector<std::string>{"2016-01-01 00:00:00"}) << "only the owner saw a text";
}

using NanoguiDateBoxWithoutScreenTest = WidgetFixture;

TEST_F(NanoguiDateBoxWithoutScreenTest, WorksWithoutItsPicker)
{
    // With no parent screen there is no picker, and an error is logged. The nanogui::ref keeps the
    // box alive, because no parent holds it.
    nanogui::ref<NanoguiDateBox> orphan = new NanoguiDateBox(nullptr, 2015, 7, 28);
    EXPECT_EQ(orphan->picker(), nullptr);
    EXPECT_TRUE(log.contains("Nanogui screen not found", "error"));
    orphan->setYearsProvider([](std::vector<int16_t>& years, std::vector<int16_t>&) { years = {2015}; });
    // Focus, keys and commits still work without a picker.
    EXPECT_TRUE(orphan->focusEvent(true));
    orphan->keyboardEvent(GLFW_KEY_RIGHT, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(orphan->commitValue("2016-02-29"));
    EXPECT_EQ(orphan->value(), "2016-02-29");
}

} // namespace
} // namespace WidgetTests
