/*
 * Test base for RenderingControl. SetUp registers three variable configurations in the control's
 * model and installs label and unit providers whose success a test can switch off. It also records
 * every callback the control makes, then initialises the control with the fake list view and the
 * colormap manager, and the advanced part with the fake palette view. Tests call add to put a
 * variable on display and get its fake row back, and codesFor to see which property codes were
 * reported for one configuration.
 */
#pragma once

#include "FakeRenderingViews.h"

#include "engine/RenderingControl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// A rendering control wired as the engine and main wire it, with fake views,
// three registered collection variables and every outgoing call recorded.
class RenderingControlFixture : public ::testing::Test {
protected:
    const VariableId sea{2, 3, 0};    // linear 0..100
    const VariableId wind{2, 3, 1};   // same collection as sea
    const VariableId ozone{2, 4, 0};  // logarithmic 1..1000
    const VariableId absent{9, 9, 9}; // never registered

    void SetUp() override
    {
        colormaps.addColormap("viridis", {{68, 1, 84}, {253, 231, 37}});
        // The z-indexes all differ, so ordering can be told apart: sea 0.25, then ozone 0.5, then
        // wind 0.75.
        seaCfg = registerCfg(sea, 0.25f, [](RenderingCfg& cfg) {
            cfg.max = 100.f;
            cfg.opacity = 0.5f;
        });
        windCfg = registerCfg(wind, 0.75f);
        ozoneCfg = registerCfg(ozone, 0.5f, [](RenderingCfg& cfg) {
            cfg.logScale = true;
            cfg.min = 1.f;
            cfg.max = 1000.f;
        });

        // The label and units are always written, but the returned flag lets a test make the
        // provider fail.
        control.labelProvider = [this](const VariableId& id, std::string& out) {
            out = fmt::format("Label {}", id);
            return labelsWork;
        };
        control.unitsProvider = [this](const VariableId&, std::string& out) {
            out = "K";
            return unitsWork;
        };
        // Keeps each reported configuration with its property code, in call order.
        control.configurationChangedCallback = [this](RenderingCfg* cfg, RenderingCfgProperty code) {
            changes.emplace_back(cfg, code);
        };
        control.renderedCollectionsCallback = [this](const std::set<CollectionId>& added,
                                                     const std::set<CollectionId>& removed) {
            collectionChanges.emplace_back(added, removed);
        };
        control.renderingChangedCallback = [this]() { ++renderingChanges; };
        control.init(&list, &colormaps);
        palette.init(&colormaps);
        control.advanced.init(&palette);
    }

    // Registers a collection variable's configuration; the model owns it.
    RenderingCfg* registerCfg(const VariableId& id, float zIndex, void (*setUp)(RenderingCfg&) = nullptr)
    {
        auto cfg = std::make_unique<RenderingCfg>();
        // Built from the variable id's source, collection and variable numbers; the pointer is
        // released to the model even if registration failed the expectation.
        cfg->id = RenderableId(false, id.collection.sourceId, id.collection.collectionId, 0, 0, id.variableId);
        cfg->zIndex = zIndex;
        if (setUp != nullptr)
            setUp(*cfg);
        EXPECT_TRUE(control.model.registerCfg(cfg.get()));
        return cfg.release();
    }

    // Adds the variable and returns its row, null when none was listed.
    FakeRow* add(const VariableId& id)
    {
        control.addRendering(id);
        auto found = control.widgets().find(id);
        // Rows come from the fake list view, so they are cast back to FakeRow.
        return found == control.widgets().end() ? nullptr : static_cast<FakeRow*>(found->second);
    }

    std::vector<RenderingCfgProperty> codesFor(const RenderingCfg* cfg) const
    {
        // The codes come out in the order the control reported them.
        std::vector<RenderingCfgProperty> codes;
        for (const auto& [changed, code] : changes)
            if (changed == cfg)
                codes.push_back(code);
        return codes;
    }

    using CollectionSets = std::pair<std::set<CollectionId>, std::set<CollectionId>>;

    LogCapture log;
    ColormapManager colormaps;
    FakeListView list;
    FakePaletteView palette;
    RenderingControl control;
    RenderingCfg* seaCfg = nullptr;
    RenderingCfg* windCfg = nullptr;
    RenderingCfg* ozoneCfg = nullptr;
    bool labelsWork = true;
    bool unitsWork = true;
    std::vector<std::pair<RenderingCfg*, RenderingCfgProperty>> changes;
    std::vector<CollectionSets> collectionChanges;
    int renderingChanges = 0;
};

} // namespace Vorlanex::TestSupport
