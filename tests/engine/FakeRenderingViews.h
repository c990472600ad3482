/*
 * Fake rendering views. A row stores every callback it is given and remembers the last
 * configuration shown to it; a list owns the rows it creates and separately tracks the ones added;
 * a palette panel records what it shows and the order its callbacks were installed. Every setter
 * returns true, so the engine's wiring succeeds, and tests call the stored callbacks to act as the
 * user.
 */
#pragma once

#include "engine/IAdvancedRenderingControlView.h"
#include "engine/IRenderingControlView.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorlanex::TestSupport {

// A row that remembers what it was last shown and holds the callbacks it got.
struct FakeRow : IRenderingWidget {
    // Only the configuration and the refresh counter change; update also sets label and units, and
    // the two counters tell the paths apart.
    void refresh(const RenderingCfg& cfg) override
    {
        shown = cfg;
        ++refreshes;
    }
    void update(const std::string& inLabel, const std::string& inUnits, const RenderingCfg& cfg) override
    {
        label = inLabel;
        units = inUnits;
        shown = cfg;
        ++updates;
    }
    bool setOpacityCallback(RenderingOpacityCallback callback) override { return set(opacityCallback, callback); }
    bool setVisibilityCallback(RenderingVisibilityCallback callback) override
    {
        return set(visibilityCallback, callback);
    }
    bool setSettingsCallback(RenderingSettingsCallback callback) override { return set(settingsCallback, callback); }
    bool setColormapProvider(ColormapProvider provider) override { return set(colormapProvider, provider); }
    bool setMinValueCallback(RenderingScrollCallback callback) override { return set(minValueCallback, callback); }
    bool setMaxValueCallback(RenderingScrollCallback callback) override { return set(maxValueCallback, callback); }
    bool setGranulesCount(unsigned count) override
    {
        granules = count;
        return true;
    }
    bool setSettingsState(bool pushed) override
    {
        settingsPushed = pushed;
        return true;
    }
    bool setOpacityScrollStep(float step) override
    {
        opacityStep = step;
        return true;
    }

    // The user pushes the settings toggle.
    void pushSettings() { settingsCallback(this); }

    // Shared by FakeListView for its own callback setters.
    template <typename T> static bool set(T& member, const T& value)
    {
        member = value;
        return true;
    }

    std::string label;
    std::string units;
    // Stays empty until refresh or update, so a test can tell whether the row was ever drawn.
    std::optional<RenderingCfg> shown;
    int refreshes = 0;
    int updates = 0;
    // Stays empty until setGranulesCount is called.
    std::optional<unsigned> granules;
    bool settingsPushed = false;
    float opacityStep = 0.f;
    RenderingOpacityCallback opacityCallback;
    RenderingVisibilityCallback visibilityCallback;
    RenderingSettingsCallback settingsCallback;
    ColormapProvider colormapProvider;
    RenderingScrollCallback minValueCallback;
    RenderingScrollCallback maxValueCallback;
};

// The rendering list: owns every row it made, lists the added ones.
struct FakeListView : IRenderingControlView {
    // The row lives in made; the vector holds unique_ptrs, so a row's address does not change as
    // the vector grows.
    IRenderingWidget* createRendering() override
    {
        made.push_back(std::make_unique<FakeRow>());
        return made.back().get();
    }
    bool addRendering(IRenderingWidget* row) override
    {
        // A refused add leaves the row out of listed but still owned through made.
        if (refuseAdd)
            return false;
        // Rows come from createRendering, so each is a FakeRow.
        listed.push_back(static_cast<FakeRow*>(row));
        return true;
    }
    bool removeRendering(IRenderingWidget* row) override
    {
        // Fails for a row that is not listed; only the first match is removed, and made keeps the
        // row alive.
        auto found = std::find(listed.begin(), listed.end(), row);
        if (refuseRemove || found == listed.end())
            return false;
        listed.erase(found);
        return true;
    }
    bool setOrderCallback(RenderingOrderCallback callback) override { return FakeRow::set(orderCallback, callback); }
    bool setOpacityCallback(RenderingOpacityCallback callback) override
    {
        return FakeRow::set(opacityCallback, callback);
    }
    bool setVisibilityCallback(RenderingVisibilityCallback callback) override
    {
        return FakeRow::set(visibilityCallback, callback);
    }
    bool sort() override
    {
        ++sorts;
        return true;
    }
    bool setMinValueCallback(RenderingScrollCallback callback) override
    {
        return FakeRow::set(minValueCallback, callback);
    }
    bool setMaxValueCallback(RenderingScrollCallback callback) override
    {
        return FakeRow::set(maxValueCallback, callback);
    }

    std::vector<std::unique_ptr<FakeRow>> made;
    std::vector<FakeRow*> listed;
    bool refuseAdd = false;
    bool refuseRemove = false;
    int sorts = 0;
    RenderingOrderCallback orderCallback;
    RenderingOpacityCallback opacityCallback;
    RenderingVisibilityCallback visibilityCallback;
    RenderingScrollCallback minValueCallback;
    RenderingScrollCallback maxValueCallback;
};

// The palette panel: records what it shows and the order callbacks came in.
struct FakePaletteView : IAdvancedRenderingControlView {
    // The colormap manager is ignored.
    bool init(const ColormapManager*) override { return true; }
    bool setRangeCallback(RangeCallback callback) override { return record("range", rangeCallback, callback); }
    bool setColormapCallback(ColormapCallback callback) override
    {
        return record("colormap", colormapCallback, callback);
    }
    bool setColorCallback(ColorCallback callback) override { return record("color", colorCallback, callback); }
    bool setResetCallback(ResetCallback callback) override { return record("reset", resetCallback, callback); }
    bool setFilteringCallback(FilteringCallback callback) override
    {
        return record("filtering", filteringCallback, callback);
    }
    bool update(const RenderingCfg& cfg, const std::string& inLabel) override
    {
        shown = cfg;
        label = inLabel;
        ++updates;
        return true;
    }
    bool refresh(const RenderingCfg& cfg) override
    {
        shown = cfg;
        ++refreshes;
        return true;
    }
    bool setVisible(bool inVisible) override
    {
        // Returns whether visibility changed, not whether the call succeeded.
        bool changed = inVisible != visible;
        visible = inVisible;
        return changed;
    }

    template <typename T> bool record(const char* name, T& member, const T& value)
    {
        // The name is appended before the callback is stored, so installed gives the order of the
        // calls.
        installed.emplace_back(name);
        member = value;
        return true;
    }

    std::vector<std::string> installed;
    std::optional<RenderingCfg> shown;
    std::string label;
    int updates = 0;
    int refreshes = 0;
    bool visible = true;
    RangeCallback rangeCallback;
    ColormapCallback colormapCallback;
    ColorCallback colorCallback;
    ResetCallback resetCallback;
    FilteringCallback filteringCallback;
};

} // namespace Vorlanex::TestSupport
