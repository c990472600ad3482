// The assembled viewer as a new user meets it on the demo workspace: what
// the log says in normal use, the timeline's datetime box and colours, the
// drifters, the extraction list's word on the processing server and the help
// window, all driven with real input.
#include "AssembledViewer.h"
#include "WidgetSearch.h"

#include "app/SelectionCallbacks.h"
#include "runtime/DataLoadingJob.h"

#include "globe/Camera.h"
#include "globe/GlobeScene.h"
#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/Pickable.h"
#include "globe/SceneContext.h"
#include "globe/SelectionManager.h"
#include "globe/ShapeDrawing.h"
#include "renderers/Polyline.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/views/NanoguiCollectionsControl.h"
#include "ui/views/NanoguiDaysList.h"
#include "ui/views/NanoguiExtractionDialog.h"
#include "ui/views/NanoguiGranuleDialog.h"
#include "ui/views/NanoguiMonthsList.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiCheckbox.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiFlatButton.h"
#include "ui/widgets/NanoguiNotice.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/opengl.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

const VariableId kDrifterSpeed{2, 3, 1};

class FirstStartTest : public AssembledViewer {
protected:

    void typeInDatetimeBox(const std::string& text)
    {
        clickOn(*tree().timeline->datetimeBox());
        tapKey("a", false, true);
        type(text);
        loopOnce();
    }

    bool loaded(const VariableId& variable)
    {
        for (const auto& [collection, granules] : engine().renderedGranules) {
            if (collection != variable.collection)
                continue;
            for (const auto& granule : granules) {
                bool isDataSet = false;
                float resolution = 0.f;
                RenderableId id(true, collection.sourceId, collection.collectionId, granule.sourceId,
                                granule.granuleId, variable.variableId);
                if (globe().shownResolution(id, isDataSet, resolution))
                    return true;
            }
        }
        return false;
    }

    // A click on the variable's row in the catalogue.
    void tickWithAClick(const VariableId& variable, bool ticked = true)
    {
        NanoguiCheckbox* row = tree().cataloguePanel->row(variable);
        ASSERT_NE(row, nullptr);
        clickOn(*row);
        ASSERT_EQ(row->checked(), ticked);
    }
};

TEST_F(FirstStartTest, NormalUseLogsNoWarningNorErrorAndEachGranuleIsAskedOnce)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    loopOnce();
    log.clear();

    tickWithAClick(kSst);
    ASSERT_TRUE(loopUntil([&] { return loaded(kSst); }));
    // The keys a user presses on the globe for nothing in particular, then a zoom.
    moveMouse(kViewerWidth / 2, kViewerHeight / 2 - 50);
    for (const char* key : {"Shift_L", "Control_L", "Escape"})
        tapKey(key);
    scroll(true);
    loopOnce();
    // The one data worker reaches this marker once every load asked before it has run.
    std::atomic<bool> reached{false};
    DataLoadingJob marker("loadData", [&reached](const std::string&) { reached = true; });
    std::string id;
    ASSERT_TRUE(application.dataWorkers.addJob(marker, id));
    ASSERT_TRUE(loopUntil([&] { return reached.load(); }));
    for (int i = 0; i < 5; ++i)
        loopOnce();

    EXPECT_EQ(alarming(), std::vector<std::string>{});
    EXPECT_EQ(log.count("Scheduler refused to add job"), 0u);
    EXPECT_EQ(log.count("Could not load data"), 0u);
    // One request per granule and resolution, however often the render set was rebuilt.
    std::map<std::string, int> requests;
    for (const auto& line : log.lines())
        if (line.message.starts_with("Will try to load data from "))
            ++requests[line.message];
    ASSERT_FALSE(requests.empty());
    for (const auto& [line, count] : requests)
        EXPECT_EQ(count, 1) << line;
}

TEST_F(FirstStartTest, WithOnlyTheSeaTemperatureShownItsDaysAreGreen)
{
    // The two collections of user shapes stay ticked, and hold no shape.
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    tickWithAClick(kSst);
    ASSERT_TRUE(loopUntil([&] { return loaded(kSst); }));
    EventsCoverage all;
    ASSERT_TRUE(engine().timeline.model.combineCoverages("intersection", all));
    std::vector<uint8_t> days;
    ASSERT_TRUE(all.getDays(2025, 3, days));
    EXPECT_NE(std::find(days.begin(), days.end(), 7), days.end());

    loopOnce();
    const UITestSupport::FramePixels frame = capture();
    const NanoguiFlatButton& seventh = *tree().timeline->daysList()->button(7);
    // The caption's brightest pixel: green, not white.
    std::array<int, 4> best{0, 0, 0, 0};
    const nanogui::Vector2i at = seventh.absolutePosition();
    for (int y = at.y() + 4; y < at.y() + seventh.height() - 4; ++y)
        for (int x = at.x() + 3; x < at.x() + seventh.width() - 3; ++x)
            if (frame.at(x, y)[1] > best[1])
                best = frame.at(x, y);
    EXPECT_GT(best[1], 150);
    EXPECT_GT(best[1], best[0] + 100) << best[0] << " " << best[1] << " " << best[2];
}

TEST_F(FirstStartTest, AYearOutsideTheConfiguredOnesIsRefusedAsItIsTyped)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    loopOnce();
    NanoguiDatetimeBox& box = *tree().timeline->datetimeBox();
    log.clear();
    for (const char* text : {"2031-03-07 12:00:00", "2019-03-07 12:00:00"}) {
        SCOPED_TRACE(text);
        typeInDatetimeBox(text);
        EXPECT_FALSE(box.validFormat());
        // Drawn in the box's error colour while typed.
        const nanogui::Vector2i inside = box.absolutePosition() + nanogui::Vector2i(6, box.height() / 2);
        const UITestSupport::RGBA colour = capture().at(inside.x(), inside.y());
        EXPECT_GT(colour[0], colour[1] + 30) << colour[0] << " " << colour[1];
        tapKey("Return");
        loopOnce();
        EXPECT_EQ(engine().timeline.model.current(), kMarch7Noon);
    }
    EXPECT_EQ(log.count("Date changed by user input: 2025-03-07 12:00:00"), 0u) << "nothing was committed";

    typeInDatetimeBox("2030-03-07 12:00:00");
    EXPECT_TRUE(box.validFormat());
    tapKey("Return");
    loopOnce();
    EXPECT_EQ(log.count("Date changed by user input: 2030-03-07 12:00:00"), 1u);
    EXPECT_EQ(engine().timeline.model.current(), 1899115200u); // 2030-03-07 12:00 UTC
}

// The keys a picked object's window leaves the globe without are taken
// quietly: nothing reaches the end of the chain, where the console would
// show each in red.
TEST_F(FirstStartTest, KeysThatAnOpenWindowMakesDeadAreTakenQuietly)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    NanoguiContextualMenu& menu = tree().contextualMenu;
    const int x = kViewerWidth / 2 + 20;
    const int y = kViewerHeight / 2 - 30;
    ASSERT_TRUE(pickAt(x, y));
    ASSERT_TRUE(menu.granuleDialog->visible());

    below.seen.clear();
    log.clear();
    for (const char* key : {"e", "z", "Delete"})
        tapKey(key);
    loopOnce();
    EXPECT_EQ(below.seen, std::vector<std::string>{});
    EXPECT_EQ(alarming(), std::vector<std::string>{});
    std::vector<std::string> ignored;
    for (const auto& line : log.lines())
        if (line.source == "MapRenderer" && line.level == "debug" && line.message.starts_with("Key "))
            ignored.push_back(line.message);
    EXPECT_EQ(ignored, (std::vector<std::string>{"Key 69 ignored: a picked object's window holds the globe",
                                                 "Key 90 ignored: a picked object's window holds the globe",
                                                 "Key 261 ignored: a picked object's window holds the globe"}));
    EXPECT_EQ(log.count("Extract data"), 0u) << "E extracts nothing";
    EXPECT_TRUE(menu.pane->visible());
}

// A polygon dropped on Shift+Enter says why over the globe, in the free
// area above the timeline, until the next click.
TEST_F(FirstStartTest, ADroppedPolygonSaysWhyUntilTheNextClick)
{
    NanoguiNotice& notice = *tree().notice;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clicks;
        const char* said;
    };
    const Case cases[] = {
        {"a bow tie", {{600, 330}, {720, 430}, {720, 330}, {600, 430}}, "Polygon refused: its outline crosses itself"},
        {"one point", {{660, 380}, {660, 380}, {660, 380}}, "Polygon refused: its outline encloses no area"},
        {"two points", {{600, 330}, {720, 330}}, "A polygon needs at least 3 points, it has 2"},
        // The crossing test may see the loops touch where they meet, as
        // rounding falls at that point: at this one it does not.
        {"two loops meeting at a clicked point",
         {{690, 331}, {660, 381}, {610, 341}, {640, 321}, {660, 381}, {710, 321}},
         "Polygon refused: its outline cannot be triangulated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [x, y] : c.clicks)
            click(x, y, GLFW_MOUSE_BUTTON_MIDDLE);
        EXPECT_FALSE(notice.visible()) << "the last one went with the first click";
        tapKey("Return", true);
        loopOnce();
        EXPECT_TRUE(globe().map->shapeDrawing->points.empty());
        EXPECT_FALSE(tree().contextualMenu.pane->visible()) << "no shape was made";
        ASSERT_TRUE(notice.visible());
        EXPECT_EQ(notice.label()->caption(), c.said);
        // Whole, in what the side menu and the timeline leave free.
        const nanogui::Vector2i at = notice.absolutePosition();
        EXPECT_GE(at.x(), 0);
        EXPECT_LE(at.x() + notice.width(), kViewerWidth - 320);
        EXPECT_LE(at.y() + notice.height(), kViewerHeight - 136);
        EXPECT_GE(notice.width(), notice.label()->width());
        // Drawn: the text's orange on the dark band.
        const UITestSupport::FramePixels frame = capture();
        int orange = 0;
        for (int py = at.y(); py < at.y() + notice.height(); ++py)
            for (int px = at.x(); px < at.x() + notice.width(); ++px)
                orange += frame.at(px, py)[0] > 200 && frame.at(px, py)[2] < 120 ? 1 : 0;
        EXPECT_GT(orange, 50);
    }
    EXPECT_EQ(engine().localIndex.index.size(), 0u) << "no shape was kept";
    clickAt(300, 200);
    EXPECT_FALSE(notice.visible());
}

// A datetime refused on Enter, or a choice of the box's own picker that the
// box refuses, leaves nothing behind: the next click on a year, a month or a
// day acts on the datetime shown.
TEST_F(FirstStartTest, AClickAfterARefusedDatetimeActsOnTheDatetimeShown)
{
    NanoguiTimeline& timeline = *tree().timeline;
    NanoguiDatetimeBox& box = *timeline.datetimeBox();
    // The year, or one of its months, in the strip of calendars.
    auto strip = [&timeline](int year, uint8_t month = 0) -> nanogui::Widget* {
        for (NanoguiCalendar* calendar : timeline.calendarsTimeline()->calendars())
            if (calendar->visible() && calendar->year() == year)
                return month == 0 ? static_cast<nanogui::Widget*>(calendar->yearButton())
                                  : calendar->monthButton(month);
        return nullptr;
    };
    struct Refusal {
        std::string what;
        std::function<void()> make;
    };
    auto typed = [&](const char* text) {
        return Refusal{std::string("typed ") + text, [this, text] {
                           typeInDatetimeBox(text);
                           tapKey("Return");
                       }};
    };
    // The picker's entry for the field `caret` characters into the box.
    auto picked = [&](int caret, const char* entry) {
        return Refusal{std::string("picked ") + entry, [this, &box, caret, entry] {
                           clickOn(box);
                           tapKey("Home");
                           for (int i = 0; i < caret; ++i)
                               tapKey("Right");
                           loopOnce();
                           nanogui::Widget* found = nullptr;
                           for (nanogui::Widget* child : box.picker()->children()) {
                               auto* button = dynamic_cast<nanogui::Button*>(child);
                               if (button != nullptr && button->visible() && button->caption() == entry)
                                   found = button;
                           }
                           ASSERT_NE(found, nullptr) << "the picker offers " << entry;
                           clickOn(*found);
                       }};
    };
    const uint64_t jan31Noon = 1738324800; // 2025-01-31 12:00 UTC
    const uint64_t feb29Noon = 1709208000; // 2024-02-29 12:00 UTC
    struct Case {
        uint64_t shown;
        Refusal refusal;
        const char* click;
        std::function<nanogui::Widget*()> target;
        const char* committed;
    };
    const Case cases[] = {
        {kMarch7Noon, typed("2025-02-30 07:07:07"), "the year 2024", [&] { return strip(2024); },
         "2024-03-07 12:00:00"},
        {kMarch7Noon, typed("2019-06-01 00:00:00"), "the year 2026", [&] { return strip(2026); },
         "2026-03-07 12:00:00"},
        {kMarch7Noon, typed("2031-01-01 00:00:00"), "February of 2026", [&] { return strip(2026, 2); },
         "2026-02-07 12:00:00"},
        {kMarch7Noon, typed("2031-01-01 00:00:00"), "June",
         [&]() -> nanogui::Widget* { return timeline.monthsList()->button(6); }, "2025-06-07 12:00:00"},
        {kMarch7Noon, typed("2025-02-30 07:07:07"), "the 5th",
         [&]() -> nanogui::Widget* { return timeline.daysList()->button(5); }, "2025-03-05 12:00:00"},
        // 2025-02-29 and 2025-02-31 are no dates: the box refuses the choice.
        {feb29Noon, picked(0, "2025"), "the 5th",
         [&]() -> nanogui::Widget* { return timeline.daysList()->button(5); }, "2024-02-05 12:00:00"},
        {jan31Noon, picked(5, "2"), "the year 2026", [&] { return strip(2026); }, "2026-01-31 12:00:00"},
    };
    tickWithAClick(kSst); // the pickers offer the periods with data: 2025 and 2026
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refusal.what << ", then " << c.click);
        engine().timeline.model.setDatetime(c.shown, false);
        loopOnce();
        const std::string shown = box.value();
        const std::array<int, 3> fields{std::stoi(shown.substr(0, 4)), std::stoi(shown.substr(5, 2)),
                                        std::stoi(shown.substr(8, 2))};
        c.refusal.make();
        loopOnce();
        ASSERT_EQ(engine().timeline.model.current(), c.shown);
        EXPECT_EQ(box.value(), shown);
        EXPECT_EQ(box.editedText(), shown) << "nothing of the refused text is kept";
        EXPECT_EQ((std::array<int, 3>{box.year(), box.month(), box.day()}), fields) << "nor its year, month or day";

        log.clear();
        nanogui::Widget* target = c.target();
        ASSERT_NE(target, nullptr);
        clickOn(*target);
        EXPECT_EQ(log.count(std::string("Date changed by user input: ") + c.committed), 1u);
        EXPECT_EQ(box.value(), c.committed) << "the datetime in force";
    }
}

TEST_F(FirstStartTest, ADrifterIsDrawnAtWholeGlobeView)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    tickWithAClick(kDrifterSpeed);
    ASSERT_GT(engine().renderedGranules[kDrifterSpeed.collection].size(), 0u) << "one in the time window";
    ASSERT_TRUE(loopUntil([&] { return loaded(kDrifterSpeed); }));
    EXPECT_EQ(alarming(), std::vector<std::string>{});

    // Turned towards the track, still seeing the whole globe: where the track
    // runs, clear of the panels, the frame changes when it is unticked.
    Polyline* track = nullptr;
    globe().map->sceneContext->index.forEach([&](Pickable* const& entity) {
        if (entity->id.collection() == kDrifterSpeed.collection && track == nullptr)
            track = dynamic_cast<Polyline*>(entity);
    });
    ASSERT_NE(track, nullptr);
    ASSERT_FALSE(track->points.empty());
    const std::vector<glm::dvec2> points = track->points;
    const glm::dvec2 middle = points[points.size() / 2];
    globe().lookAtLonLat(static_cast<float>(glm::degrees(middle.x)), static_cast<float>(glm::degrees(middle.y)));
    for (int i = 0; i < 3; ++i)
        loopOnce();
    ASSERT_TRUE(loaded(kDrifterSpeed));
    const UITestSupport::FramePixels with = capture();
    tickWithAClick(kDrifterSpeed, false);
    ASSERT_TRUE(loopUntil([&] { return !loaded(kDrifterSpeed); }));
    loopOnce();
    const UITestSupport::FramePixels without = capture();

    auto* scene = dynamic_cast<GlobeScene*>(globe().map->scene.get());
    ASSERT_NE(scene, nullptr);
    const glm::mat4 modelView = scene->camera->view * scene->camera->model;
    const glm::vec3 eye = glm::vec3(glm::inverse(modelView) * glm::vec4(0.f, 0.f, 0.f, 1.f));
    const nanogui::Widget& menu = *tree().renderingMenu.pane();
    int clear = 0;
    int drawn = 0;
    for (const glm::dvec2& point : points) {
        const glm::vec3 on(std::cos(point.y) * std::cos(point.x), std::cos(point.y) * std::sin(point.x),
                           std::sin(point.y));
        if (glm::dot(on, eye) <= 1.f)
            continue; // the far side
        const glm::vec4 clip = scene->camera->projection * modelView * glm::vec4(on, 1.f);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kViewerWidth);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kViewerHeight);
        const bool underMenu = x >= menu.position().x() - 3 && x < menu.position().x() + menu.width() + 3 &&
                               y >= menu.position().y() - 3 && y < menu.position().y() + menu.height() + 3;
        if (x < 3 || x >= kViewerWidth - 323 || y < 40 || y >= kViewerHeight - 139 || underMenu)
            continue;
        ++clear;
        bool changed = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto a = with.at(x + dx, y + dy);
                const auto b = without.at(x + dx, y + dy);
                changed = changed || std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
            }
        drawn += changed ? 1 : 0;
    }
    ASSERT_GT(clear, 10) << "the track is in view";
    EXPECT_GT(drawn, clear * 3 / 4) << drawn << " of " << clear;
    EXPECT_GT(globe().metersPerPixel(), 5000.f) << "still the whole globe";
}

TEST_F(FirstStartTest, TheExtractionListSaysWhatBecameOfTheProcessingServer)
{
    NanoguiExtractionDialog& dialog = *tree().extractionDialog;
    SelectionCallbacks& callbacks = *assembly->selectionCallbacks;

    // Disabled in the demo configuration: it is not contacted, and the list
    // says which key of which file turns it on, on as many lines as it takes.
    ASSERT_FALSE(engine().settings.processorEnabled);
    callbacks.onExtractPolygonData();
    clickOn(*dialog.pngButton);
    EXPECT_EQ(dialog.statusLabel->caption(),
              "Processing server off: to use it, set enabled = true under [processor] in " + application.configPath +
                  " and start the viewer again");
    EXPECT_EQ(log.count("Remote processing server is not available"), 0u);
    loopOnce();
    nanogui::Label* next = labelWithCaption(dialog, "Extracted granules");
    ASSERT_NE(next, nullptr);
    EXPECT_GE(dialog.statusLabel->height(), 3 * 14) << "wrapped over its lines";
    EXPECT_LE(dialog.statusLabel->absolutePosition().y() + dialog.statusLabel->height(), next->absolutePosition().y())
        << "clear of what follows";
    EXPECT_EQ(SelectionCallbacks::processorDisabledText(""),
              "Processing server off: to use it, set enabled = true under [processor] in the configuration file (-c) "
              "and start the viewer again");

    // Enabled and down: said once, then forgotten when a new extraction starts.
    engine().settings.processorEnabled = true;
    engine().settings.processorAddress = "127.0.0.1";
    engine().settings.processorPort = 1;
    clickOn(*dialog.objectButton);
    ASSERT_TRUE(loopUntil([&] { return dialog.statusLabel->caption() == "Remote processing server is not available"; }));
    callbacks.onExtractPolygonData();
    loopOnce();
    EXPECT_EQ(dialog.statusLabel->caption(), "");
}

// nanogui clips each widget to its own box and to every box it lies in: the
// processing server's line, wrapped over three lines, fits in all of them,
// down to the descenders of its last line.
TEST_F(FirstStartTest, TheProcessingServerLineIsDrawnWhole)
{
    NanoguiExtractionDialog& dialog = *tree().extractionDialog;
    nanogui::Label& status = *dialog.statusLabel;
    assembly->selectionCallbacks->onExtractPolygonData();
    loopOnce();
    // The button's tooltip drawn in the frames before the click, as a slow
    // click shows it: nanogui leaves its taller line height set after it.
    const nanogui::Vector2i button = middleOf(*dialog.pngButton);
    moveMouse(button.x(), button.y());
    loopOnce();
    glfwSetTime(glfwGetTime() + 1.0);
    clickOn(*dialog.pngButton);
    loopOnce();
    ASSERT_EQ(status.caption().rfind("Processing server off", 0), 0u);

    // Measured as a frame draws it, whatever the last frame left set.
    NVGcontext* ctx = ui.renderer.nvgContext();
    float bounds[4];
    nvgSave(ctx);
    nvgReset(ctx);
    nvgFontFace(ctx, status.font().c_str());
    nvgFontSize(ctx, static_cast<float>(status.fontSize()));
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgTextBoxBounds(ctx, 0.f, 0.f, static_cast<float>(status.width()), status.caption().c_str(), nullptr, bounds);
    float lineHeight = 0.f;
    nvgTextMetrics(ctx, nullptr, nullptr, &lineHeight);
    nvgRestore(ctx);
    EXPECT_GT(bounds[3] - bounds[1], 2.5f * lineHeight) << "three lines";
    EXPECT_GE(static_cast<float>(status.height()), bounds[3] - bounds[1]);
    const int top = status.absolutePosition().y();
    const int bottom = top + status.height();
    int depth = 0;
    for (const nanogui::Widget* box = status.parent(); box != nullptr; box = box->parent()) {
        SCOPED_TRACE(++depth);
        EXPECT_GE(top, box->absolutePosition().y());
        EXPECT_LE(bottom, box->absolutePosition().y() + box->height());
    }

    // Drawn: the red of the text down to the last rows of the label. The
    // pointer leaves the button, whose tooltip would cover the label.
    const nanogui::Vector2i label = middleOf(status);
    moveMouse(label.x(), label.y());
    loopOnce();
    const UITestSupport::FramePixels frame = capture();
    auto redIn = [&](int fromY, int toY) {
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = status.absolutePosition().x(); x < status.absolutePosition().x() + status.width(); ++x) {
                const UITestSupport::RGBA c = frame.at(x, y);
                count += c[0] > 120 && c[0] > c[1] + 50 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(redIn(top, bottom), 300);
    EXPECT_GT(redIn(bottom - 3, bottom), 0) << "the descenders of the last line";
}

TEST_F(FirstStartTest, TheHelpWindowShowsTheMouseAndKeys)
{
    clickOn(*tree().helpButton);
    ASSERT_TRUE(tree().helpWindow->visible());
    loopOnce();
    const UITestSupport::FramePixels frame = capture();
    nanogui::Widget& window = *tree().helpWindow;
    for (const char* caption : {"Middle click", "Control + right click", "Enter", "Shift + Enter", "Escape",
                                "Wheel, Page Up, Page Down", "B", "Control + comma"}) {
        SCOPED_TRACE(caption);
        nanogui::Label* label = labelWithCaption(window, caption);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(brightPixels(frame, *label), 10);
        // Inside the window, on the screen.
        const nanogui::Vector2i at = label->absolutePosition();
        EXPECT_GE(at.x(), window.position().x());
        EXPECT_LE(at.y() + label->height(), window.position().y() + window.height());
        EXPECT_LE(at.y() + label->height(), kViewerHeight);
    }
}

} // namespace
} // namespace AppTests
