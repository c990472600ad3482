/*
 * Tests the user interface root on a GLFW window. It checks that binding fails for any other
 * window, that Control+comma shows and hides the settings above the components, and that
 * registered components get their geometry from blueprints kept in State. It also checks that size
 * changes are reported by name, that a window resize places every blueprint again, and that a
 * saved layout survives a restart through StateSQLite. Each test builds a Root whose State makes
 * blueprints through a factory on the UI's screen. The fixture then attaches that screen to the
 * window ahead of below, the handler that records what the screen lets through.
 */
#include "OtherWindow.h"
#include "SampleComponent.h"
#include "UIFixture.h"

#include "runtime/State.h"
#include "runtime/StateSQLite.h"
#include "support/TempDir.h"
#include "ui/IBlueprint.h"
#include "ui/NanoguiBlueprint.h"
#include "ui/NanoguiBlueprintEditor.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiLayoutSettings.h"
#include "ui/NanoguiUI.h"

#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/popupbutton.h>
#include <nanogui/window.h>

#include <memory>
#include <string>
#include <vector>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using UITestSupport::OtherWindow;
using UITestSupport::SampleComponent;
using Vorlanex::IBlueprint;
using Vorlanex::NanoguiBlueprint;
using Vorlanex::NanoguiUI;

namespace {

// Fields come out in the order x, y, width, height, while addComponent takes width, height, x, y:
// the Timeline, registered with "100%", "136px", "0%", "-0%", gives "0% | -0% | 100% | 136px".
std::string geometry(IBlueprint* blueprint)
{
    std::string x, y, width, height;
    blueprint->getGeometry(x, y, width, height);
    return x + " | " + y + " | " + width + " | " + height;
}

// The user interface's root on the program's window, over the engine's
// state as main wires them: the blueprint factory makes frames on its screen.
struct Root {
    // Setting state.factory in the body means every later State::createBlueprint goes through the
    // factory, and so makes its frames on ui.renderer.
    Root() : factory(&ui.renderer) { state.factory = &factory; }

    Vorlanex::State state;
    NanoguiUI ui;
    Vorlanex::NanoguiBlueprintFactory factory;
};

class NanoguiUITest : public UITestSupport::UIWindowTest {
protected:
    void SetUp() override
    {
        UIWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        root = std::make_unique<Root>();
        ASSERT_TRUE(root->ui.init(window, settings, &root->state));
        // The screen is added before below, so below receives only the events the screen does not
        // consume.
        attach(root->ui.renderer);
    }

    NanoguiUI& ui() { return root->ui; }
    Vorlanex::State& state() { return root->state; }

    // The three components main registers at start-up, with their defaults.
    void addDefaults()
    {
        palette = new SampleComponent(&ui().renderer);
        timeline = new SampleComponent(&ui().renderer);
        camera = new SampleComponent(&ui().renderer);
        // Width 120px, height 318px, x 0%, y 50%: the palette is placed at (0, kHeight / 2).
        ui().addComponent(palette, "Advanced rendering", "120px", "318px", "0%", "50%");
        // A y of "-0%" puts the bottom edge at the window's bottom: with a height of 136 in a
        // 480-high window, the top comes out at 344.
        ui().addComponent(timeline, "Timeline", "100%", "136px", "0%", "-0%");
        ui().addComponent(camera, "Camera", "406px", "24px", "30%", "10px");
    }

    void clickOn(const nanogui::Widget* widget)
    {
        nanogui::Vector2i at = widget->absolutePosition() + widget->size() / 2;
        click(at.x(), at.y());
    }

    // The Layout tab's row editor for a component.
    Vorlanex::NanoguiBlueprintEditor* editorOf(const std::string& name)
    {
        nanogui::Widget* rows = ui().settings.layout()->rows();
        // The rows alternate a label and its editor, so the loop steps by two and stops when no
        // child follows the last label.
        for (int i = 0; i + 1 < rows->childCount(); i += 2) {
            auto* label = dynamic_cast<nanogui::Label*>(rows->childAt(i));
            if (label != nullptr && label->caption() == name)
                return dynamic_cast<Vorlanex::NanoguiBlueprintEditor*>(rows->childAt(i + 1));
        }
        // Also reached when no label carries the name, or when the child after the matching label
        // is not a NanoguiBlueprintEditor.
        return nullptr;
    }

    std::unique_ptr<Root> root;
    SampleComponent* palette = nullptr;
    SampleComponent* timeline = nullptr;
    SampleComponent* camera = nullptr;
};

TEST(NanoguiUIInit, RefusesAWindowThatIsNotGLFW)
{
    // Captures log lines, so the test can check that the refusal is logged as an error.
    Vorlanex::TestSupport::LogCapture log;
    OtherWindow other;
    Vorlanex::Settings settings;
    Vorlanex::State state;
    NanoguiUI ui;
    EXPECT_FALSE(ui.init(other, settings, &state));
    EXPECT_TRUE(log.contains("Initialization with incompatible window type.", "error"));
    EXPECT_EQ(ui.settings.window(), nullptr);
    // On refusal, the state pointer stays null and no settings window is made.
    EXPECT_EQ(ui.state, nullptr);
}

TEST_F(NanoguiUITest, InitShowsTheScreenWithTheSettingsHidden)
{
    EXPECT_EQ(ui().state, &state());
    ASSERT_NE(ui().settings.window(), nullptr);
    EXPECT_FALSE(ui().settings.visible());
    EXPECT_TRUE(ui().renderer.visible());
    EXPECT_EQ(glfwGetWindowAttrib(handle(), GLFW_VISIBLE), GLFW_TRUE);
}

TEST_F(NanoguiUITest, ControlCommaOpensAndClosesTheSettings)
{
    // A component over the whole screen, made after the settings window and
    // so drawn over it until the shortcut brings the window to the front.
    ui().addComponent(new SampleComponent(&ui().renderer), "Cover", "100%", "100%", "0px", "0px");
    // Presses only: GLFW releases the keys it holds, without modifiers, when
    // the window loses the focus, which other windows on the display may take.
    auto keys = [this] {
        std::vector<std::string> seen;
        for (const auto& event : below.seen)
            if (event.starts_with("key ") && event.ends_with(" 1"))
                seen.push_back(event);
        return seen;
    };
    below.seen.clear();
    tapKey("comma", false, true);
    EXPECT_TRUE(ui().settings.visible());
    // In front of the components: a click on it lands in it.
    nanogui::Window* window = ui().settings.window();
    // findWidget returns the innermost widget at the point, so the loop walks up the parents to
    // see whether the hit lies inside the settings window.
    nanogui::Widget* hit = ui().renderer.findWidget(window->position() + window->size() / 2);
    while (hit != nullptr && hit != window)
        hit = hit->parent();
    EXPECT_EQ(hit, window);
    tapKey("comma", false, true);
    EXPECT_FALSE(ui().settings.visible());
    // Neither Control+comma press reached below: the shortcut is consumed at the screen.
    EXPECT_TRUE(keys().empty()) << keys().front();

    // Without Control the key goes on to the globe.
    tapKey("comma");
    EXPECT_FALSE(ui().settings.visible());
    // Without Control, a single press reaches below, with 1 as its action.
    EXPECT_EQ(keys(), (std::vector<std::string>{"key 44 1"}));
}

TEST_F(NanoguiUITest, NewComponentsGetTheirDefaultGeometryAndARow)
{
    addDefaults();
    ASSERT_EQ(state().blueprints.size(), 3u);
    EXPECT_EQ(geometry(state().blueprints["Timeline"]), "0% | -0% | 100% | 136px");
    EXPECT_EQ(timeline->name(), "Timeline");
    EXPECT_EQ(timeline->position(), nanogui::Vector2i(0, kHeight - 136));
    EXPECT_EQ(timeline->fixedSize(), nanogui::Vector2i(kWidth, 136));
    EXPECT_EQ(palette->position(), nanogui::Vector2i(0, kHeight / 2));
    // The camera's x is 30% of the width, rounded down by integer division: 800 * 30 / 100 = 240.
    EXPECT_EQ(camera->position(), nanogui::Vector2i(kWidth * 30 / 100, 10));

    auto* blueprint = dynamic_cast<NanoguiBlueprint*>(state().blueprints["Camera"]);
    ASSERT_NE(blueprint, nullptr);
    EXPECT_EQ(blueprint->component(), camera);
    // The defaults passed to addComponent are kept as the blueprint's minimum size.
    EXPECT_EQ(blueprint->minWidth(), "406px");
    EXPECT_EQ(blueprint->minHeight(), "24px");
    // The qualified call asks nanogui's own visible flag: the blueprint's frame is hidden while
    // the component it holds is shown.
    EXPECT_FALSE(blueprint->nanogui::Widget::visible());
    EXPECT_TRUE(camera->visible());
    for (const char* name : {"Advanced rendering", "Timeline", "Camera"})
        EXPECT_NE(editorOf(name), nullptr) << name;
}

TEST_F(NanoguiUITest, SavedGeometryWinsAndDefaultsBecomeTheMinimum)
{
    // As the state store makes it for a saved row, before any component.
    IBlueprint* saved = state().createBlueprint(true, true);
    saved->setGeometry("10px", "20px", "50px", "30px");
    state().blueprints["Camera"] = saved;

    camera = new SampleComponent(&ui().renderer);
    ui().addComponent(camera, "Camera", "406px", "24px", "30%", "10px");
    EXPECT_EQ(state().blueprints["Camera"], saved);
    EXPECT_EQ(geometry(saved), "10px | 20px | 50px | 30px");
    EXPECT_EQ(camera->position(), nanogui::Vector2i(10, 20));
    // Each side is the larger of the saved and default values: the width is max(50, 406) = 406,
    // and the height is max(30, 24) = 30.
    EXPECT_EQ(camera->fixedSize(), nanogui::Vector2i(406, 30)) << "at least the default width";
}

TEST_F(NanoguiUITest, ComponentSizeChangesAreReportedByName)
{
    std::vector<std::string> reports;
    ui().componentResizedCallback = [&](const std::string& name, int width, int height) {
        reports.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height));
    };
    addDefaults();
    // Each registration reports its component's first placement: the Timeline's "100%" width gives
    // 800.
    EXPECT_EQ(reports, (std::vector<std::string>{"Advanced rendering 120x318", "Timeline 800x136", "Camera 406x24"}));

    // Placed again at the same size: nothing to report.
    reports.clear();
    for (const auto& [name, blueprint] : state().blueprints)
        blueprint->resizeAuto();
    EXPECT_TRUE(reports.empty());

    // A second registration keeps the first callback.
    ui().addComponent(camera, "Camera", "406px", "24px", "30%", "10px");
    camera->setFixedSize(500, 24);
    EXPECT_EQ(reports, (std::vector<std::string>{"Camera 500x24"}));
}

TEST_F(NanoguiUITest, WindowResizePlacesEveryBlueprintAgain)
{
    addDefaults();
    // A saved row whose component never registered.
    IBlueprint* orphan = state().createBlueprint(true, true);
    orphan->setGeometry("0px", "0px", "10px", "10px");
    state().blueprints["Gone"] = orphan;

    std::vector<std::string> order;
    ui().windowResizedCallback = [&](int width, int height) {
        order.push_back("window " + std::to_string(width) + "x" + std::to_string(height));
        EXPECT_EQ(timeline->fixedSize(), nanogui::Vector2i(width, 136)) << "placed before the callback";
    };
    ui().componentResizedCallback = [&](const std::string& name, int, int) { order.push_back(name); };
    log.clear();

    // resizeWindow draws frames until below has seen the resize, so the screen has already handled
    // it.
    ASSERT_TRUE(resizeWindow(640, 480));
    EXPECT_EQ(ui().renderer.size(), nanogui::Vector2i(640, 480));
    EXPECT_EQ(timeline->position(), nanogui::Vector2i(0, 480 - 136));
    EXPECT_EQ(timeline->fixedSize(), nanogui::Vector2i(640, 136));
    EXPECT_EQ(timeline->size(), nanogui::Vector2i(640, 136)) << "the screen was laid out again";
    // 640 * 30 / 100 = 192 for the camera's x, and half of 480 = 240 for the palette's y.
    EXPECT_EQ(camera->position(), nanogui::Vector2i(192, 10));
    EXPECT_EQ(palette->position(), nanogui::Vector2i(0, 240));
    // Blueprints in name order, the orphan included; only the timeline changed size.
    std::vector<std::string> resized;
    for (const auto& line : log.lines())
        if (line.source == "UI")
            resized.push_back(line.message);
    // Each blueprint, the orphan included, logs one line under the "UI" source when it is placed
    // again.
    EXPECT_EQ(resized, (std::vector<std::string>{"resizing blueprint Advanced rendering", "resizing blueprint Camera",
                                                 "resizing blueprint Gone", "resizing blueprint Timeline"}));
    // Only the Timeline, whose width follows the window, is reported, and its report comes before
    // the window callback.
    EXPECT_EQ(order, (std::vector<std::string>{"Timeline", "window 640x480"}));

    // What the screen draws follows: the timeline fills the bottom row.
    auto pixels = capture();
    // A point 10 pixels above the bottom, mid-width, lies in the Timeline, which is drawn in
    // SampleComponent's default green.
    EXPECT_EQ(pixels.at(320, 480 - 10), (UITestSupport::RGBA{0, 200, 0, 255}));
}

TEST_F(NanoguiUITest, SaveWithoutCallbackOnlyDisablesTheButton)
{
    addDefaults();
    Vorlanex::NanoguiLayoutSettings* tab = ui().settings.layout();
    tab->saveButton()->setEnabled(true);
    // With no layoutSaveCallback set, calling the tab's saveCallback leaves the status caption
    // empty.
    tab->saveCallback();
    EXPECT_TRUE(tab->status()->caption().empty());
    // Calls the button's callback directly, which is what a press of Save runs.
    tab->saveButton()->callback()();
    EXPECT_FALSE(tab->saveButton()->enabled());
    EXPECT_TRUE(tab->status()->caption().empty());
}

TEST_F(NanoguiUITest, SavedLayoutComesBackAfterARestart)
{
    Vorlanex::TestSupport::TempDir dir;
    Vorlanex::StateSQLite store;
    // The store reads from a fresh file in a temporary directory, and loads only after the
    // defaults are registered.
    ASSERT_TRUE(store.setPath(dir.file("state.sqlite")));
    addDefaults();
    ASSERT_TRUE(store.load(state()));
    // The store's result from saveLayout decides which status the Layout tab shows.
    ui().layoutSaveCallback = [&] { return store.saveLayout(state()); };

    // The user opens the Layout tab, moves the camera panel and saves.
    ui().settings.setVisible(true);
    frame();
    clickOn(ui().settings.layoutTab());
    frame();
    Vorlanex::NanoguiBlueprintEditor* row = editorOf("Camera");
    ASSERT_NE(row, nullptr);
    // The toggle opens editing of the Camera's frame; the drag then moves it by (-100, +300), and
    // the second toggle closes the editing.
    clickOn(row->toggle());
    auto* frameOf = dynamic_cast<NanoguiBlueprint*>(state().blueprints["Camera"]);
    // An offset of (50, 12) lands inside the 406 x 24 frame.
    nanogui::Vector2i from = frameOf->position() + nanogui::Vector2i(50, 12);
    drag(from.x(), from.y(), from.x() - 100, from.y() + 300);
    clickOn(row->toggle());
    nanogui::Button* save = ui().settings.layout()->saveButton();
    ASSERT_TRUE(save->enabled());
    clickOn(save);
    EXPECT_FALSE(save->enabled());
    EXPECT_EQ(ui().settings.layout()->status()->caption(), "Layout saved");
    std::vector<std::string> saved;
    for (const auto& [name, blueprint] : state().blueprints)
        saved.push_back(name + ": " + geometry(blueprint));
    // The camera's default placement (240, 10), moved by (-100, +300), is saved as (140, 310).
    EXPECT_EQ(geometry(state().blueprints["Camera"]), "140px | 310px | 406px | 24px");
    nanogui::Vector2i cameraAt = camera->position();
    nanogui::Vector2i timelineAt = timeline->position();

    // A new run: its own window and root; the defaults are registered before
    // the state file is read, as main does.
    Vorlanex::WindowGLFW restartedWindow;
    ASSERT_TRUE(restartedWindow.init(settings));
    ASSERT_TRUE(restartedWindow.createWindow(kWidth, kHeight));
    {
        Root restarted;
        ASSERT_TRUE(restarted.ui.init(restartedWindow, settings, &restarted.state));
        auto* camera2 = new SampleComponent(&restarted.ui.renderer);
        auto* timeline2 = new SampleComponent(&restarted.ui.renderer);
        restarted.ui.addComponent(timeline2, "Timeline", "100%", "136px", "0%", "-0%");
        restarted.ui.addComponent(camera2, "Camera", "406px", "24px", "30%", "10px");
        // Before the file is read, the camera sits at its default x: 800 * 30 / 100 = 240.
        EXPECT_EQ(camera2->position(), nanogui::Vector2i(240, 10)) << "defaults until the file is read";
        Vorlanex::StateSQLite restartedStore;
        ASSERT_TRUE(restartedStore.setPath(dir.file("state.sqlite")));
        // Loading applies each saved row to the component already registered under its name.
        ASSERT_TRUE(restartedStore.load(restarted.state));

        std::vector<std::string> read;
        for (const auto& [name, blueprint] : restarted.state.blueprints)
            read.push_back(name + ": " + geometry(blueprint));
        // The restart reads back the same names, with the same geometry, in the same order.
        EXPECT_EQ(read, saved);
        EXPECT_EQ(camera2->position(), cameraAt);
        EXPECT_EQ(camera2->fixedSize(), nanogui::Vector2i(406, 24));
        EXPECT_EQ(timeline2->position(), timelineAt);
        // The palette's row came back without its component: kept for later.
        ASSERT_EQ(restarted.state.blueprints.count("Advanced rendering"), 1u);
        // Advanced rendering is not registered in the restart, so its row is kept but holds no
        // component.
        EXPECT_EQ(restarted.state.blueprints["Advanced rendering"]->component(), nullptr);
    }
    // Setting up the restarted window left its context current; the fixture's later GL calls need
    // the first window's context again.
    glfwMakeContextCurrent(handle());
}

TEST_F(NanoguiUITest, FailedSaveLeavesSaveOfferedAndSaysSo)
{
    addDefaults();
    // A callback that returns false marks the save as failed.
    ui().layoutSaveCallback = [] { return false; };
    Vorlanex::NanoguiLayoutSettings* tab = ui().settings.layout();
    tab->saveButton()->setEnabled(true);
    tab->saveButton()->callback()();
    // After a failed save, Save stays enabled, so the user can try again.
    EXPECT_TRUE(tab->saveButton()->enabled());
    EXPECT_EQ(tab->status()->caption(), "Could not save layout");
}

} // namespace
