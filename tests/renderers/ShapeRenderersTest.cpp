// Polygons and lines, stood in for by a square over the whole target.

#include "RendererFixture.h"

#include "renderers/PolygonColor.h"
#include "renderers/PolygonPicking.h"
#include "renderers/TrajectoryColor.h"
#include "renderers/TrajectoryPicking.h"

using RendererTestSupport::RendererTest;
using RendererTestSupport::ScreenSquare;

namespace {

// A tolerance of 1 per channel absorbs 8-bit rounding of blended values.
void expectNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

} // namespace

TEST_F(RendererTest, PolygonsTakeTheColourOfTheirStateAndHover)
{
    struct Case {
        int32_t state;
        bool hovered;
        glm::vec3 colour;
    };
    const glm::vec3 configured(0.2f, 0.4f, 0.6f);
    const std::vector<Case> cases = {
        {Pickable::InEdition, false, {1.f, 0.f, 1.f}}, {Pickable::InEdition, true, {1.f, 0.f, 1.f}},
        {Pickable::Selected, false, {1.f, 1.f, 0.f}},  {Pickable::Selected, true, {1.f, 0.5f, 0.f}},
        {Pickable::Normal, false, configured},         {Pickable::Normal, true, {0.f, 1.f, 1.f}},
    };
    ScreenSquare polygon(context.get());
    RenderingState state;
    state.color = configured;
    state.opacity = 0.5f;
    PolygonColor renderer;
    renderer.init(context.get());
    // With the identity matrix the square fills the 32 x 32 target, so pixel (16, 16) lies in its
    // middle.
    glm::mat4 mvp(1.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " hovered " << c.hovered);
        polygon.state = c.state;
        polygon.hovered = c.hovered;
        // Over opaque black, at the layer's opacity.
        clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f, 0.f, 0.f, 1.f));
        renderer.bind(context.get(), &mvp, &state);
        renderer.draw(context.get(), &polygon);
        // The colour is blended at opacity 0.5 over black, so the configured red gives 0.2 x 0.5 x
        // 255 = 25.5, and adding 0.5 before truncating rounds this to 26. The expected alpha 191
        // is 0.75 x 255, which is 0.5 x 0.5 + 1 x 0.5.
        glm::vec3 expected = c.colour * 0.5f * 255.f;
        expectNear(rgba8(16, 16), {int(expected.r + 0.5f), int(expected.g + 0.5f), int(expected.b + 0.5f), 191});
    }
}

TEST_F(RendererTest, PolygonsAndLinesArePickedInTheirIdColour)
{
    ScreenSquare shape(context.get());
    // 197121, whose bytes from low to high are 1, 2, 3; the picking colour therefore reads back as
    // (1, 2, 3, 255).
    uint32_t id = 3 * 65536 + 2 * 256 + 1;
    shape.pickingId = id;
    shape.pickingColor = glm::vec3(id & 255, (id >> 8) & 255, (id >> 16) & 255) / 255.f;
    PolygonPicking polygons;
    polygons.init(context.get());
    TrajectoryPicking lines;
    lines.init(context.get());
    glm::mat4 mvp(1.f);
    // The target is cleared before each renderer, so the second renderer cannot pass on pixels the
    // first one drew.
    for (IPickingRenderer* renderer : std::initializer_list<IPickingRenderer*>{&polygons, &lines}) {
        clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
        renderer->bind(context.get(), &mvp);
        renderer->draw(context.get(), &shape);
        expectNear(rgba8(16, 16), {1, 2, 3, 255});
    }
}

TEST_F(RendererTest, TrajectoriesDrawInTheConfiguredColour)
{
    ScreenSquare line(context.get());
    RenderingState state;
    state.color = {0.f, 1.f, 0.f};
    TrajectoryColor renderer;
    renderer.init(context.get());
    renderer.thickness = 3.f;
    clearedTarget(OGL::ComponentType::UnsignedByte, glm::vec4(0.f));
    glm::mat4 mvp(1.f);
    renderer.bind(context.get(), &mvp, &state);
    renderer.draw(context.get(), &line);
    expectNear(rgba8(16, 16), {0, 255, 0, 255});
}
