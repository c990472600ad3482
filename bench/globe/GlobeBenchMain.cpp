/*
 * Runs the globe benchmarks in a hidden window of kWidth x kHeight with an OpenGL 3.3 core
 * context. main installs the path and GUID globals, requests the demo configuration's
 * multisampling before creating the window, then fills the shared renderer resources and colormaps
 * from the demo workspace. View passes those two globals to every MapRenderer it initializes, so
 * benchmarks run only after main has filled them.
 */
#include "GlobeBenchWindow.h"

#include "runtime/ProcessSettings.h"
#include "runtime/GUIDImpl.h"
#include "runtime/Log.h"
#include "runtime/PathImpl.h"
#include "runtime/SettingsINI.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace GlobeBench {

namespace {

RendererResources benchResources;
Vorlanex::ColormapManager benchColormaps;

// The window draws with the multisampling the demo configuration asks for, as
// the viewer's window does.
void askDemoAntialiasing()
{
    Vorlanex::Settings settings;
    Vorlanex::SettingsINI ini;
    // If the configuration cannot be read, no sample hint is set and the window keeps GLFW's
    // default.
    if (!ini.load(settings, std::string(VORLANEX_DEMO_WORKSPACE) + "/vorlanex.ini")) {
        std::fprintf(stderr, "The demo configuration could not be read: drawing without multisampling\n");
        return;
    }
    // Only an enabled "msaa" setting sets a sample count, equal to the configured factor.
    if (settings.antialiasing && settings.antialiasingType == "msaa")
        glfwWindowHint(GLFW_SAMPLES, settings.antialiasingFactor);
}

} // namespace

const RendererResources& resources()
{
    return benchResources;
}

Vorlanex::ColormapManager& colormaps()
{
    return benchColormaps;
}

View::View() : renderer(std::make_unique<MapRenderer>())
{
    // A failed initialize leaves renderer null, which ready() turns into a skipped benchmark.
    if (!renderer->initialize("OpenGL3", kWidth, kHeight, &benchColormaps, &benchResources, 1.f))
        renderer.reset();
}

bool View::ready(benchmark::State& state)
{
    if (renderer)
        return true;
    state.SkipWithError("the globe view could not be made");
    return false;
}

} // namespace GlobeBench

int main(int argc, char** argv)
{
    Vorlanex::applyProcessSettings();
    // Both globals stay in place for the whole run.
    Vorlanex::pathHandler = new Vorlanex::PathImpl();
    Vorlanex::guidGenerator = new Vorlanex::GUIDImpl();
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "No display: run under a display or xvfb-run\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // GLFW hints apply to the next window created, so this must come before glfwCreateWindow.
    GlobeBench::askDemoAntialiasing();
    GLFWwindow* window =
        glfwCreateWindow(GlobeBench::kWidth, GlobeBench::kHeight, "Vorlanex globe benchmarks", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "No OpenGL 3.3 core context\n");
        return 1;
    }
    glfwMakeContextCurrent(window);
    GLint samples = 0;
    // GL_SAMPLES reports the samples the framebuffer actually got, which may differ from the hint.
    glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("Window framebuffer: %d samples\n", samples);
    std::string workspace = VORLANEX_DEMO_WORKSPACE;
    // Directory paths end with a slash.
    GlobeBench::benchResources.shadersDir = workspace + "/GLSL/";
    GlobeBench::benchResources.worldMapPath = workspace + "/images/earth_highres.png";
    GlobeBench::benchResources.arrowsDir = workspace + "/images/arrows/pgm/";
    GlobeBench::benchResources.windBarbsDir = workspace + "/images/windBarbs/pgm/";
    GlobeBench::benchColormaps.loadDirectory(workspace + "/colormaps");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
