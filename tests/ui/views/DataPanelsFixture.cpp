/*
 * Builds the data panels for the fixture and queries them. SetUp makes the widget tree on the
 * screen, connects the engine's controllers to their views in a fixed order, and places the panels
 * apart in the window. The helpers add the demo source, tick variables, and look up rendered rows
 * and their configurations through the engine. Row checks compare the rendering menu's children,
 * by pointer, with the row the rendering control keeps for each variable. TearDown shuts the
 * engine down.
 */
#include "DataPanelsFixture.h"

#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiSourcesControl.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace DataPanelsTests {

// Rounds the clamped fraction times the last index: in a 256-entry table, 0.5 gives lround(127.5)
// = 128, and fractions outside 0..1 pick the end colours. With an empty table, at() throws.
Rgb colourAt(const Vorlanex::Colormap& table, float fraction)
{
    const auto last = static_cast<float>(table.size() - 1);
    const auto& colour = table.at(static_cast<size_t>(std::lround(std::clamp(fraction, 0.f, 1.f) * last)));
    return {colour.r, colour.g, colour.b};
}

void DataPanelsFixture::SetUp()
{
    WidgetFixture::SetUp();
    // Stops here, so that nothing is built on a window whose setup already failed.
    if (HasFatalFailure())
        return;
    // The plugins setting is the directory that holds VORLANEX_DEMO_PLUGINS, not that path itself.
    engine.settings.plugins = std::filesystem::path(VORLANEX_DEMO_PLUGINS).parent_path().string();
    engine.settings.colormaps = std::string(VORLANEX_DEMO_WORKSPACE) + "/colormaps";
    services.init(engine);
    // At least one colour table must have loaded from the demo workspace before the palette and
    // rendering controls are initialised on the manager.
    ASSERT_FALSE(engine.colormapManager.colormaps().empty());
    callbacks.install(engine);

    // The widget tree, in the application's order.
    menu.init(screen.get());
    // Created with the screen as parent, so the screen owns them and the fixture keeps only the
    // pointers.
    palette = new Vorlanex::NanoguiAdvancedRenderingControl(screen.get());
    catalogue = new Vorlanex::NanoguiCollectionsControl(screen.get());
    sources = new Vorlanex::NanoguiSourcesControl(screen.get());

    // The controllers with their views.
    ASSERT_TRUE(engine.collectionsControl.init(&engine.metadataMediator, catalogue));
    engine.renderingControl.init(menu.control(), &engine.colormapManager);
    palette->init(&engine.colormapManager);
    engine.renderingControl.advanced.init(palette);
    Vorlanex::TimelineCfg timeline;
    timeline.minYear = 2000;
    timeline.maxYear = 2100;
    engine.timeline.init(&timelineView, timeline);
    ASSERT_TRUE(engine.sourcesControl.init(sources));
    // Set once the timeline has been initialised with its view and its year range.
    engine.timeline.model.setDatetime(kMarch7Noon, false);

    // Apart in the 800 x 600 window: the menu at (20, 100) is 365 wide and
    // 302 tall, the palette's chooser opens to the palette's right.
    palette->setPosition(400, 20);
    palette->setFixedSize(120, 318);
    catalogue->setPosition({400, 345});
    // The title bar, header, list and footer all get width 390, so from x 400 the catalogue ends
    // at 790, inside the 800-wide window.
    for (nanogui::Widget* part : {catalogue->titleBar(), catalogue->header(),
                                  static_cast<nanogui::Widget*>(catalogue->list()), catalogue->footer()})
        part->setFixedWidth(390);
    catalogue->list()->setFixedHeight(210);
    sources->setPosition({20, 420});
    sources->setSize(360, 170);
    // Lays out and draws once, so that the positions set above hold for the tests.
    layout();
}

void DataPanelsFixture::TearDown()
{
    engine.shutdown();
}

void DataPanelsFixture::addDemoSource()
{
    engine.sourcesControl.addSource("embedded");
    // The new source fills the catalogue, so it is resized to its preferred size for the new
    // content before a frame draws it.
    catalogue->setSize(catalogue->preferredSize(screen->nvgContext()));
    frame();
}

void DataPanelsFixture::select(const VariableId& id, bool selected)
{
    // A failed assertion returns only from this helper; the caller has to check HasFatalFailure to
    // stop.
    ASSERT_TRUE(engine.collectionsControl.model.setSelected(id, selected, false));
}

Vorlanex::NanoguiRenderingWidget* DataPanelsFixture::rowOf(const VariableId& id) const
{
    // Null when the variable has no rendered widget, and also when the widget is not a
    // NanoguiRenderingWidget.
    auto found = engine.renderingControl.widgets().find(id);
    if (found == engine.renderingControl.widgets().end())
        return nullptr;
    return dynamic_cast<Vorlanex::NanoguiRenderingWidget*>(found->second);
}

Vorlanex::RenderingCfg* DataPanelsFixture::cfgOf(const VariableId& id)
{
    return engine.renderingControl.model.collectionCfg(id);
}

::testing::AssertionResult DataPanelsFixture::rowsInOrder(const std::vector<VariableId>& ids) const
{
    // Besides identity, each row's y must be strictly greater than the row before it; rows at y 0,
    // 40, 40 fail at row 2.
    const auto& shown = menu.control()->rows()->children();
    if (shown.size() != ids.size())
        return ::testing::AssertionFailure() << shown.size() << " rows for " << ids.size() << " variables";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (shown[i] != rowOf(ids[i]))
            return ::testing::AssertionFailure() << "row " << i << " is not " << fmt::format("{}", ids[i]);
        // Laid out in that order too.
        if (i > 0 && shown[i]->position().y() <= shown[i - 1]->position().y())
            return ::testing::AssertionFailure() << "row " << i << " is not drawn below row " << i - 1;
    }
    return ::testing::AssertionSuccess();
}

} // namespace DataPanelsTests
