// The globe's keys, pressed on the real window as the user presses them.
#include "ShapeWindowFixture.h"
#include "XEvents.h"

#include "data/RenderingCfg.h"
#include "gl/MemoryManager.h"
#include "globe/DataSet.h"
#include "globe/IScene.h"
#include "support/FlatField.h"

#include <GL/glew.h>
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

using namespace ShapeTests;
using Vorlanex::RenderableId;

namespace {

using Frame = std::vector<unsigned char>; // RGBA, bottom row first

const RenderableId kGranule{true, 7, 1, 7, 42, 0};

Vorlanex::RenderingCfg greenCfg()
{
    Vorlanex::RenderingCfg cfg;
    cfg.id = kGranule;
    cfg.rendered = true;
    cfg.opacity = 1.f;
    cfg.zIndex = 1.f;
    cfg.color = {0, 255, 0};
    cfg.renderMethod = Vorlanex::RenderRaster;
    return cfg;
}

bool green(const Frame& frame, size_t pixel)
{
    return frame[pixel * 4] == 0 && frame[pixel * 4 + 1] == 255 && frame[pixel * 4 + 2] == 0;
}

int greenCount(const Frame& frame)
{
    int count = 0;
    for (size_t p = 0; p < frame.size() / 4; ++p)
        count += green(frame, p) ? 1 : 0;
    return count;
}

// Every pixel is the globe's own, or the raster's green.
bool onlyGlobeOrGreen(const Frame& frame, const Frame& globe)
{
    for (size_t p = 0; p < frame.size() / 4; ++p) {
        if (!green(frame, p) && !std::equal(&frame[p * 4], &frame[p * 4 + 3], &globe[p * 4]))
            return false;
    }
    return true;
}

class MapKeysTest : public ShapeWindowTest {
protected:
    void SetUp() override
    {
        ShapeWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        renderer->cameraChangedCallback = [this] { ++cameraChanges; };
        globeAlone = frame();
        map->addDataSet(Vorlanex::TestSupport::flatField(kGranule), greenCfg());
        filled = frame();
        ASSERT_GT(greenCount(filled), 1000);
    }

    // A key pressed and released as the keyboard sends it, then a frame.
    void press(const std::string& keysym)
    {
        XEvents::sendKeysym(window.glfwWindow(), keysym, true);
        XEvents::sendKeysym(window.glfwWindow(), keysym, false);
        window.frame();
    }

    // One frame of the globe view, read back whole.
    Frame frame()
    {
        renderer->render();
        Frame rgba(static_cast<size_t>(kSize * kSize * 4));
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Longitude and latitude at the centre of the view.
    glm::vec2 viewCentre() { return map->scene->globeToLonLat(globePoint(kSize / 2, kSize / 2)); }

    static GLint polygonMode()
    {
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        return modes[0];
    }

    int cameraChanges = 0;
    Frame globeAlone;
    Frame filled;
};

TEST_F(MapKeysTest, EachKeyDoesWhatItSays)
{
    struct Case {
        const char* keysym;
        std::vector<const char*> before; // keys pressed first
        int cameraChanges;               // ground resolution changes the press made
        std::function<void()> check;
    };
    const MemoryManager& memory = MemoryManager::instance();
    const Case cases[] = {
        {"b", {}, 0, [&] {
             EXPECT_NEAR(viewCentre().x, -4.48333f, 0.05f);
             EXPECT_NEAR(viewCentre().y, 48.4f, 0.05f);
             EXPECT_FLOAT_EQ(map->scene->getDistance(), 3.f);
         }},
        {"c", {}, 0, [&] {
             EXPECT_TRUE(log.contains("Memory info:", "info"));
             EXPECT_TRUE(log.contains(fmt::format("Buffer : {}MB", memory.bufferBytes >> 20), "info"));
             EXPECT_TRUE(log.contains(fmt::format("Texture : {}MB", memory.textureBytes >> 20), "info"));
             EXPECT_TRUE(log.contains(fmt::format("Total: {}MB", (memory.bufferBytes + memory.textureBytes) >> 20),
                                      "info"));
         }},
        {"l", {}, 0, [&] {
             // Outlines of the raster's triangles over the globe, drawn filled.
             Frame lines = frame();
             EXPECT_GT(greenCount(lines), 0);
             EXPECT_LT(greenCount(lines), greenCount(filled) / 2);
             EXPECT_TRUE(onlyGlobeOrGreen(lines, globeAlone));
             EXPECT_EQ(polygonMode(), GL_FILL) << "what is drawn after the globe view is filled";
         }},
        {"p", {}, 0, [&] {
             Frame points = frame();
             EXPECT_GT(greenCount(points), 0);
             EXPECT_LT(greenCount(points), greenCount(filled) / 2);
             EXPECT_TRUE(onlyGlobeOrGreen(points, globeAlone));
             EXPECT_EQ(polygonMode(), GL_FILL);
         }},
        {"f", {"l"}, 0, [&] { EXPECT_EQ(frame(), filled); }},
        {"o", {}, 0, [&] {
             // The picking buffer: the raster in its id's colour, the globe
             // (which has none) and the background black.
             Frame picking = frame();
             const size_t centre = static_cast<size_t>(kSize / 2 * kSize + kSize / 2) * 4;
             EXPECT_NE(picking[centre] + picking[centre + 1] + picking[centre + 2], 0);
             EXPECT_FALSE(green(picking, centre / 4));
             EXPECT_EQ(picking[0] + picking[1] + picking[2], 0);
             press("o");
             EXPECT_EQ(frame(), filled) << "a second press shows the colours again";
         }},
        {"Prior", {}, 1, [&] { EXPECT_FLOAT_EQ(map->scene->getDistance(), 3.5f); }},
        {"Next", {}, 1, [&] { EXPECT_FLOAT_EQ(map->scene->getDistance(), 2.6f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        map->resetCamera();
        map->dataPolygonMode = 0;
        map->showPickingBuffer = false;
        window.frame();
        for (const char* key : c.before)
            press(key);
        log.clear();
        cameraChanges = 0;
        press(c.keysym);
        EXPECT_EQ(cameraChanges, c.cameraChanges);
        c.check();
    }
}

// Zooming with the keys after the camera jumped (B) zooms where the cursor
// is now: the view stays over Brest, the point under the cursor stays there.
TEST_F(MapKeysTest, PageDownAfterBKeepsTheViewOverBrest)
{
    moveTo(135, 122);
    press("b");
    const glm::vec3 underCursor = globePoint(135, 122);
    press("Next");
    press("Next");
    EXPECT_LT(map->scene->getDistance(), 2.3f);
    EXPECT_LT(glm::distance(globePoint(135, 122), underCursor), 0.01f);
    EXPECT_NEAR(viewCentre().x, -4.48f, 3.f);
    EXPECT_NEAR(viewCentre().y, 48.4f, 3.f);
    EXPECT_EQ(map->context->metresPerPixel, map->scene->metersPerPixel(map->viewport));
}

} // namespace
