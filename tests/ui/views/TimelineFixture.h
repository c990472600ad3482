#pragma once

#include "WidgetFixture.h"

#include "data/TimelineCfg.h"
#include "ui/views/NanoguiTimeline.h"

namespace ViewTests {

// The demo workspace's time frames and time steps.
inline Vorlanex::TimelineCfg demoTimelineCfg()
{
    Vorlanex::TimelineCfg cfg;
    cfg.minYear = 2020;
    cfg.maxYear = 2030;
    cfg.timeframes = {{"1D", "The day before the current time", 86400, 0},
                      {"1W", "The week before the current time", 604800, 0},
                      {"1M", "The 30 days before the current time", 2592000, 0},
                      {"12H", "12 hours on either side", 43200, 43200}};
    cfg.timesteps = {{"Data", "Previous or next data", 0},
                     {"1H", "One hour", 3600},
                     {"1D", "One day", 86400},
                     {"1W", "One week", 604800}};
    cfg.defaultTimespan = "1D";
    cfg.defaultTimestep = "1D";
    return cfg;
}

// A timeline along the bottom of the window, placed as its default blueprint
// places it: the whole width, 136 pixels high.
class TimelineFixture : public WidgetTests::WidgetFixture {
protected:
    static constexpr int kTop = WidgetTests::kHeight - 136;

    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        timeline = new Vorlanex::NanoguiTimeline(screen.get());
    }

    void place(int width = WidgetTests::kWidth, int height = WidgetTests::kHeight)
    {
        timeline->setPosition(0, height - 136);
        timeline->setFixedSize(width, 136);
        timeline->requestLayout();
        layout();
        frame(); // the timeline lays itself out as it draws
    }

    Vorlanex::NanoguiTimeline* timeline = nullptr;
};

} // namespace ViewTests
