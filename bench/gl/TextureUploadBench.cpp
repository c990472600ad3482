// Texture upload throughput on the machine's GL implementation, for globe-sized
// (4096 x 2048) images: 8-bit images and masks, float data and vector fields.

#include "gl/RendererResources.h"
#include "gl/Sync.h"
#include "gl/Texture.h"
#include "gl/ogl3/ContextGL3.h"
#include "runtime/ProcessSettings.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;

OGL::Context* context = nullptr;

// Waits until the GPU has consumed the upload, so that each iteration times it whole.
void finish()
{
    std::unique_ptr<OGL::Sync> fence(context->createSync());
    fence->insertFence();
    fence->isSignaled(10'000'000'000ull);
}

std::vector<uint8_t> pixels(OGL::ComponentType type, int channels)
{
    size_t bytes = size_t{kWidth} * kHeight * channels * (type == OGL::ComponentType::Float ? 4 : 1);
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    return data;
}

// Reported as MB per second.
void report(benchmark::State& state, size_t bytes)
{
    double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["MB"] = benchmark::Counter(megabytes, benchmark::Counter::kIsRate);
}

// A globe-sized image of the benchmark's shape and a texture to put it in.
struct Upload {
    explicit Upload(const benchmark::State& state)
        : type(static_cast<OGL::ComponentType>(state.range(0))), channels(static_cast<int>(state.range(1))),
          data(pixels(type, channels)), texture(context->createTexture(2))
    {
        texture->create();
    }

    OGL::ComponentType type;
    int channels;
    std::vector<uint8_t> data;
    std::unique_ptr<OGL::Texture> texture;
};

// Replacing the pixels of an allocated texture, as new data of the same shape does.
void BM_TextureUpload(benchmark::State& state)
{
    Upload upload(state);
    upload.texture->allocate2D(kWidth, kHeight, upload.channels, upload.type, nullptr);
    for (auto _ : state) {
        upload.texture->upload(upload.data.data());
        finish();
    }
    report(state, upload.data.size());
}

// Allocating with the pixels, as a new data set or the globe image does.
void BM_TextureAllocate(benchmark::State& state)
{
    Upload upload(state);
    for (auto _ : state) {
        upload.texture->allocate2D(kWidth, kHeight, upload.channels, upload.type, upload.data.data());
        finish();
    }
    report(state, upload.data.size());
}

void shapes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"type", "channels"});
    bench->Args({1, 1})->Args({1, 3})->Args({1, 4})->Args({4, 1})->Args({4, 2});
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TextureUpload)->Apply(shapes);
BENCHMARK(BM_TextureAllocate)->Apply(shapes);

} // namespace

int main(int argc, char** argv)
{
    Vorlanex::applyProcessSettings();
    if (glfwInit() != GLFW_TRUE) {
        std::fprintf(stderr, "No display: run under a display or xvfb-run\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "Vorlanex GL benchmarks", nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "No OpenGL 3.3 core context\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    RendererResources resources;
    resources.shadersDir = VORLANEX_SHADERS_DIR;
    auto gl = std::make_unique<OGL3::ContextGL3>();
    if (!gl->initialize(&resources)) {
        std::fprintf(stderr, "The GL context could not be initialised\n");
        return 1;
    }
    context = gl.get();
    std::fprintf(stderr, "%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    gl.reset();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
