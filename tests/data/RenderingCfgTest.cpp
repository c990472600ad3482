/*
 * Tests the RenderingCfg change callback. setScale must report Scale only when a stored value
 * differs, and the callback must receive the configuration itself. A configuration without any
 * callback must still store changes and stay silent.
 */
#include "data/RenderingCfg.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorlanex;

namespace {

// A configuration whose change callback records every code.
struct Recorded : RenderingCfg {
    Recorded()
    {
        // Checks that the callback is handed this configuration, and keeps each code in arrival
        // order.
        changeCallback = [this](RenderingCfg* cfg, RenderingCfgProperty code) {
            EXPECT_EQ(cfg, this);
            codes.push_back(code);
        };
    }
    std::vector<RenderingCfgProperty> codes;
};

} // namespace

TEST(RenderingCfgTest, SetScaleAnnouncesOnlyRealChanges)
{
    TestSupport::LogCapture log;
    Recorded cfg;
    // These values equal the starting ones, so nothing is reported or logged.
    cfg.setScale(false, 0.f, 1.f);
    EXPECT_TRUE(cfg.codes.empty());
    EXPECT_TRUE(log.lines().empty());

    cfg.setScale(true, 0.f, 1.f);
    EXPECT_EQ(cfg.codes, std::vector<RenderingCfgProperty>{RenderingCfgProperty::Scale});
    EXPECT_TRUE(log.contains("Scale changed", "debug"));

    cfg.setScale(false, 2.f, 1.f); // min above max is the caller's business
    EXPECT_EQ(cfg.min, 2.f);
    EXPECT_EQ(cfg.max, 1.f);
    EXPECT_EQ(cfg.codes.size(), 2u);

    // Storing NaN again counts as a change because the comparison fails, so both calls report: 2
    // codes become 4.
    cfg.setScale(false, NAN, 1.f);
    cfg.setScale(false, NAN, 1.f); // NaN never equals itself
    EXPECT_EQ(cfg.codes.size(), 4u);
}

TEST(RenderingCfgTest, WithoutCallbackChangesAreSilent)
{
    RenderingCfg cfg;
    cfg.setScale(true, 1.f, 10.f);
    // notify without a callback must return quietly.
    cfg.notify(RenderingCfgProperty::Opacity);
    EXPECT_TRUE(cfg.logScale);
    EXPECT_EQ(cfg.max, 10.f);
}
