// Frame time of the user interface on the machine's GL implementation: a
// screen of 200 placed components, drawn as it stands and laid out again
// after a resize, against a frame of the globe alone in the same run.

#include "engine/ColormapManager.h"
#include "gl/RendererResources.h"
#include "globe/MapRenderer.h"
#include "runtime/GUIDImpl.h"
#include "runtime/PathImpl.h"
#include "runtime/ProcessSettings.h"
#include "runtime/Settings.h"
#include "runtime/State.h"
#include "runtime/WindowGLFW.h"
#include "ui/NanoguiBlueprintFactory.h"
#include "ui/NanoguiComponent.h"
#include "ui/NanoguiUI.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nanogui/button.h>
#include <nanogui/label.h>
#include <nanogui/layout.h>
#include <nanogui/opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kComponents = 200;

// A small panel as the views make them: a title, a value and a button in a
// box layout, laid out again at the draw after each placement.
class Panel : public Vorlanex::NanoguiComponent {
public:
    Panel(nanogui::Widget* parent, int index) : nanogui::Widget(parent), Vorlanex::NanoguiComponent(parent)
    {
        setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Fill, 2, 2));
        new nanogui::Label(this, fmt::format("Panel {}", index), "sans-bold");
        new nanogui::Label(this, fmt::format("{:.2f} K", index * 0.25), "sans");
        new nanogui::Button(this, "Show");
    }

    void draw(NVGcontext* ctx) override
    {
        if (layoutPending) {
            performLayout(ctx);
            layoutPending = false;
        }
        nvgBeginPath(ctx);
        nvgRoundedRect(ctx, mPos.x(), mPos.y(), mSize.x(), mSize.y(), 3);
        nvgFillColor(ctx, nanogui::Color(0, 0, 0, 150));
        nvgFill(ctx);
        nanogui::Widget::draw(ctx);
    }
};

// The program's window, its user interface with 200 components spread over
// the screen in every form of layout string, and a globe view.
struct Bench {
    bool open()
    {
        settings.glRenderer = "OpenGL3";
        settings.glContextMajor = 3;
        settings.glContextMinor = 3;
        if (!window.init(settings) || !window.createWindow(kWidth, kHeight))
            return false;
        std::string workspace = VORLANEX_DEMO_WORKSPACE;
        resources.shadersDir = workspace + "/GLSL/";
        resources.worldMapPath = workspace + "/images/earth_highres.png";
        globe = std::make_unique<MapRenderer>();
        if (!globe->initialize("OpenGL3", kWidth, kHeight, &colormaps, &resources, 1.f))
            return false;
        factory.parent = &ui.renderer;
        state.factory = &factory;
        if (!ui.init(window, settings, &state))
            return false;
        for (int i = 0; i < kComponents; ++i) {
            int column = i % 20;
            int row = i / 20;
            std::string x = column < 10 ? fmt::format("{}%", column * 5) : fmt::format("-{}%", (19 - column) * 5);
            std::string y = row < 5 ? fmt::format("{}px", row * 80) : fmt::format("-{}%", (9 - row) * 10);
            std::string width = i % 2 == 0 ? "5%" : "64px";
            std::string height = i % 3 == 0 ? "10% - 8px" : "72px";
            ui.addComponent(new Panel(&ui.renderer, i), fmt::format("Panel {:03}", i), width, height, x, y);
        }
        ui.renderer.performLayout();
        return true;
    }

    ~Bench()
    {
        globe.reset();
    }

    Vorlanex::Settings settings;
    Vorlanex::WindowGLFW window;
    RendererResources resources;
    Vorlanex::ColormapManager colormaps;
    std::unique_ptr<MapRenderer> globe;
    Vorlanex::State state;
    Vorlanex::NanoguiBlueprintFactory factory;
    Vorlanex::NanoguiUI ui;
};

Bench* bench = nullptr;
// Median time of one globe frame, the unit of the ratios.
double globeFrameSeconds = 0.0;

double medianGlobeFrame()
{
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) {
        auto start = std::chrono::steady_clock::now();
        bench->globe->render();
        glFinish();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

template <typename Frame>
void timed(benchmark::State& state, Frame frame)
{
    double total = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame();
        glFinish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    double perFrame = total / static_cast<double>(state.iterations());
    state.counters["ms"] = perFrame * 1e3;
    state.counters["globe_ms"] = globeFrameSeconds * 1e3;
    state.counters["vs_globe"] = globeFrameSeconds > 0 ? perFrame / globeFrameSeconds : 0.0;
}

void BM_GlobeFrame(benchmark::State& state)
{
    timed(state, [] { bench->globe->render(); });
}

void BM_Screen200Components(benchmark::State& state)
{
    timed(state, [] { bench->ui.renderer.render(); });
}

// A window resize as the UI root handles it: every blueprint placed again
// against the new screen size, one layout pass, then the components' own
// layouts and the drawing at the next frame. Two sizes alternate.
void BM_Screen200ComponentsAfterResize(benchmark::State& state)
{
    bool small = false;
    Vorlanex::NanoguiRenderer& screen = bench->ui.renderer;
    timed(state, [&] {
        small = !small;
        nanogui::Vector2i size = small ? nanogui::Vector2i(kWidth - 80, kHeight - 40) : nanogui::Vector2i(kWidth, kHeight);
        screen.nanogui::Widget::setSize(size);
        screen.resizeCallback(size.x(), size.y());
        screen.render();
    });
}

// The placement alone: the resize handler without the frame that follows.
void BM_Place200BlueprintsAgain(benchmark::State& state)
{
    bool small = false;
    Vorlanex::NanoguiRenderer& screen = bench->ui.renderer;
    timed(state, [&] {
        small = !small;
        nanogui::Vector2i size = small ? nanogui::Vector2i(kWidth - 80, kHeight - 40) : nanogui::Vector2i(kWidth, kHeight);
        screen.nanogui::Widget::setSize(size);
        screen.resizeCallback(size.x(), size.y());
    });
    screen.render();
}

BENCHMARK(BM_GlobeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Place200BlueprintsAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen200Components)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen200ComponentsAfterResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Vorlanex::applyProcessSettings();
    Vorlanex::pathHandler = new Vorlanex::PathImpl();
    Vorlanex::guidGenerator = new Vorlanex::GUIDImpl();
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "No display: run under a display or xvfb-run\n");
        return 1;
    }
    auto owned = std::make_unique<Bench>();
    bench = owned.get();
    if (!bench->open()) {
        std::fprintf(stderr, "No OpenGL 3.3 core context or no demo workspace\n");
        return 1;
    }
    medianGlobeFrame(); // warm-up
    globeFrameSeconds = medianGlobeFrame();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    owned.reset();
    return 0;
}
