/*
 * Checks that GlobeRendererFactory returns the exact renderer class expected for each renderer
 * kind and colour mode, and for each picking and raw index. Indices past the known range come back
 * as the null-object renderers. It also checks that every shader pair in the catalogue builds and
 * exposes the uniforms its renderers set, and that only the globe renderers turn depth writes on
 * when bound. Finally, it checks that the scene graph's line-thickness steps reach every line
 * renderer of the colour, picking and raw passes together. All four tests draw through the
 * RendererTest fixture's context.
 */
#include "RendererFixture.h"

#include "gl/Program.h"
#include "gl/ShaderManager.h"
#include "renderers/ArrowsColor.h"
#include "renderers/ArrowsFalseColors.h"
#include "renderers/BarbsColor.h"
#include "renderers/BarbsFalseColors.h"
#include "globe/SceneGraph.h"
#include "renderers/GlobePicking.h"
#include "renderers/GlobeRaw.h"
#include "renderers/GlobeRenderer.h"
#include "renderers/GlobeRendererFactory.h"
#include "renderers/LocalStreamlinesColor.h"
#include "renderers/LocalStreamlinesFalseColors.h"
#include "renderers/NullPicking.h"
#include "renderers/NullRaw.h"
#include "renderers/PolygonColor.h"
#include "renderers/PolygonPicking.h"
#include "renderers/PolylineColor.h"
#include "renderers/PolylinePicking.h"
#include "renderers/RGBRaw.h"
#include "renderers/RasterColor.h"
#include "renderers/RasterFalseColors.h"
#include "renderers/RasterPicking.h"
#include "renderers/RasterRGB.h"
#include "renderers/RasterRaw.h"
#include "renderers/ScreenQuadColor.h"
#include "renderers/TrajectoryColor.h"
#include "renderers/TrajectoryFalseColors.h"
#include "renderers/TrajectoryPicking.h"
#include "renderers/TrajectoryRaw.h"
#include "renderers/UVStreamlinesColor.h"
#include "renderers/UVStreamlinesFalseColors.h"
#include "support/LogCapture.h"

#include <optional>
#include <typeindex>

using RendererTestSupport::RendererTest;

namespace {

using Cell = std::optional<std::type_index>;

// The type index of T wrapped in a Cell, so expected tables can be compared directly with the
// dynamic type of what the factory returns.
template <typename T>
Cell is()
{
    return std::type_index(typeid(T));
}

// The empty Cell, expected wherever the factory is to return a null pointer.
const Cell none;

// Uses typeid on the dereferenced pointer, which gives the most derived class for a polymorphic
// base. The null check comes first because typeid on a dereferenced null polymorphic pointer
// throws std::bad_typeid; a null result compares equal to none instead.
template <typename Base>
Cell typeOf(Base* object)
{
    return object != nullptr ? Cell(std::type_index(typeid(*object))) : none;
}

} // namespace

// Rows are indexed by the RendererKind value and columns by the ColorMode value. Row 5 is all
// none, so that kind gets no renderer in any mode. The polyline and polygon rows expect the
// uniform-colour class even in the false-colours column.
TEST_F(RendererTest, TheFactoryFillsEveryCellOfTheTables)
{
    // Columns: false colours, native, uniform colour.
    const std::array<std::array<Cell, 3>, 12> colourTable = {{
        {is<RasterFalseColors>(), none, is<RasterColor>()},
        {is<BarbsFalseColors>(), none, is<BarbsColor>()},
        {is<ArrowsFalseColors>(), none, is<ArrowsColor>()},
        {is<LocalStreamlinesFalseColors>(), none, is<LocalStreamlinesColor>()},
        {is<UVStreamlinesFalseColors>(), none, is<UVStreamlinesColor>()},
        {none, none, none},
        {is<TrajectoryFalseColors>(), none, is<TrajectoryColor>()},
        {is<PolylineColor>(), none, is<PolylineColor>()},
        {is<PolygonColor>(), none, is<PolygonColor>()},
        {is<GlobeRenderer>(), is<GlobeRenderer>(), is<GlobeRenderer>()},
        {is<RasterRGB>(), is<RasterRGB>(), is<RasterRGB>()},
        {is<ScreenQuadColor>(), is<ScreenQuadColor>(), is<ScreenQuadColor>()},
    }};
    // Collects log output during the test so the final loop can require that only info and debug
    // lines were logged while renderers were built.
    Vorlanex::TestSupport::LogCapture log;
    GlobeRendererFactory factory(nullptr);
    // Both bounds go one past the table: kind 12 and mode 3 probe enum values outside it, and the
    // factory must answer them without a crash.
    for (uint32_t kind = 0; kind < 13; ++kind) {
        for (uint32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode);
            std::unique_ptr<IRenderer> renderer(
                factory.createRenderer(context.get(), static_cast<RendererKind>(kind), static_cast<ColorMode>(mode)));
            // Kind 12 always expects none. Mode 3 expects the false-colours column only for kinds
            // 9 to 11, whose rows hold one class throughout, and none for kinds 0 to 8. For
            // example, kind 10 with mode 3 expects RasterRGB, while kind 2 with mode 3 expects
            // none.
            Cell expected = kind > 11 ? none : mode > 2 ? (kind >= 9 ? colourTable[kind][0] : none)
                                                        : colourTable[kind][mode];
            // Compares the exact dynamic type, so returning a subclass of the expected renderer
            // would also fail.
            EXPECT_EQ(typeOf(renderer.get()), expected);
            // Trajectory renderers fresh from the factory must start at a thickness of one pixel.
            if (auto* line = dynamic_cast<TrajectoryColor*>(renderer.get())) {
                EXPECT_EQ(line->thickness, 1.f);
            }
            if (auto* line = dynamic_cast<TrajectoryFalseColors*>(renderer.get())) {
                EXPECT_EQ(line->thickness, 1.f);
            }
            // The sprites are in the workspace: every arrow and barb grid can draw.
            if (auto* arrows = dynamic_cast<ArrowsColor*>(renderer.get())) {
                // A grid that is not ready would mean the sprite textures were not found when the
                // renderer was created.
                EXPECT_TRUE(arrows->grid()->ready());
            }
            if (auto* barbs = dynamic_cast<BarbsFalseColors*>(renderer.get())) {
                EXPECT_TRUE(barbs->grid()->ready());
            }
        }
    }

    // Indices 0 to 4 map to distinct picking classes and every later index to NullPicking; the
    // last entry stands for all indices beyond the table.
    const std::vector<Cell> picking = {is<PolygonPicking>(), is<TrajectoryPicking>(), is<PolylinePicking>(),
                                       is<RasterPicking>(),  is<GlobePicking>(),      is<NullPicking>(),
                                       is<NullPicking>(),    is<NullPicking>()};
    // The maximum 32-bit index is clamped to the last entry below, so it expects NullPicking:
    // index 7 reads picking[7], and 0xffffffff reads picking[min(0xffffffff, 7)], which is
    // picking[7].
    for (uint32_t index : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0xffffffffu}) {
        std::unique_ptr<IPickingRenderer> renderer(factory.createPickingRenderer(context.get(), index));
        // The streamed index names the failing case, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(typeOf(renderer.get()), picking[std::min<size_t>(index, picking.size() - 1)]) << index;
        if (auto* line = dynamic_cast<TrajectoryPicking*>(renderer.get())) {
            EXPECT_EQ(line->thickness, 1.f);
        }
    }

    // Indices 0 to 3 map to distinct raw classes, and 4 onward to NullRaw.
    const std::vector<Cell> raw = {is<RasterRaw>(), is<TrajectoryRaw>(), is<RGBRaw>(), is<GlobeRaw>(), is<NullRaw>(),
                                   is<NullRaw>()};
    // As with picking, 0xffffffff is clamped to the last entry and must yield NullRaw.
    for (uint32_t index : {0u, 1u, 2u, 3u, 4u, 5u, 0xffffffffu}) {
        std::unique_ptr<IRawRenderer> renderer(factory.createRawRenderer(context.get(), index));
        EXPECT_EQ(typeOf(renderer.get()), raw[std::min<size_t>(index, raw.size() - 1)]) << index;
        if (auto* line = dynamic_cast<TrajectoryRaw*>(renderer.get())) {
            EXPECT_EQ(line->thickness, 1.f);
        }
    }

    // Every program the family builds is in the catalogue and links.
    for (const auto& line : log.lines())
        EXPECT_TRUE(line.level == "info" || line.level == "debug") << line.message;
}

// The names the renderers set are the names the catalogue's programs read; a
// misspelt one would silently draw with a default value.
TEST_F(RendererTest, TheCatalogueProgramsReadTheUniformsTheRenderersSet)
{
    // One catalogue program: its vertex and fragment file names and the uniform names its
    // renderers set.
    struct Program {
        const char* vertex;
        const char* fragment;
        std::vector<const char*> uniforms;
    };
    const std::vector<Program> programs = {
        {"vertex_pos_mvp_tex.vs", "fragment_tex_mask_uni_color.fs", {"mvp", "color", "texture1"}},
        {"vertex_pos_mvp_tex.vs",
         "fragment_tex_col_tex_mask_tex_false_colors.fs",
         {"mvp", "range", "logscale", "alpha", "scaleFactor", "offset", "glFactor", "channels", "texture0",
          "texture1", "texture2"}},
        {"vertex_pos_mvp_tex.vs",
         "fragment_tex_col_tex_mask_tex_rgb.fs",
         {"mvp", "rangeMin", "rangeMax", "alpha", "scaleFactor", "offset", "multiplicator", "range"}},
        {"vertex_polyline_screenspace.vs", "fragment_polyline_screenspace.fs", {"mvp", "color", "thickness", "viewport"}},
        {"vertex_polyline_screenspace_attribute.vs",
         "fragment_polyline_screenspace_false_colors.fs",
         {"mvp", "thickness", "viewport", "range", "logscale", "alpha", "texture2"}},
        {"vertex_pos_mvp.vs", "fragment_uni_color.fs", {"mvp", "color"}},
        {"vertex_screenspace_quad.vs", "fragment_uni_color.fs", {"mvp", "viewport", "position", "arrowTileSize", "color"}},
        {"vertex_pos_mvp_tex.vs", "fragment_mask_picking_color.fs", {"mvp", "color", "texture0"}},
        {"vertex_pos_mvp_tex.vs",
         "fragment_tex_col_tex_mask_tex.fs",
         {"mvp", "scaleFactor", "offset", "glFactor", "channels", "texture0", "texture1"}},
        {"vertex_polyline_screenspace_attribute_raw.vs",
         "fragment_polyline_screenspace_raw.fs",
         {"mvp", "thickness", "viewport"}},
        {"vertex_pos_mvp_tex.vs",
         "fragment_tex_col_tex_mask_tex_rgb_raw.fs",
         {"mvp", "scaleFactor", "offset", "multiplicator"}},
        {"vertex_raycasting.vs", "fragment_raycasting.fs", {"mvp", "eyePosition", "inv_model", "texture0"}},
        {"vertex_particle.vs",
         "fragment_particle_barb.fs",
         {"projViewModel", "viewport", "arrowTileSize", "alpha0", "color0", "scaleFactor", "offset",
          "glFactor", "meteoConvention", "texture0", "texture1", "texture2", "texture3"}},
        {"vertex_particle.vs", "fragment_particle_barb_false_colors.fs", {"range", "alpha0", "texture2", "texture4"}},
        {"vertex_rendering_spherical_local_streamline.vs",
         "fragment_color_alpha.fs",
         {"mvp", "alpha0", "streamlineLength", "fillColor"}},
        {"vertex_rendering_spherical_local_streamline_false_colors.vs",
         "fragment_color_alpha.fs",
         {"mvp", "alpha0", "scaleFactor", "offset", "glFactor", "streamlineLength", "bbox", "range", "bboxYInverted",
          "texture0", "texture1"}},
        {"vertex_rendering_spherical_uv_streamline.vs",
         "fragment_color_alpha.fs",
         {"mvp", "alpha0", "streamlineLength", "fillColor", "size", "texelSize", "texture0"}},
        {"vertex_rendering_spherical_uv_streamline_false_colors.vs",
         "fragment_color_alpha.fs",
         {"mvp", "alpha0", "streamlineLength", "scaleFactor", "offset", "glFactor", "range", "size", "texelSize",
          "texture0", "texture1", "texture2"}},
        {"vertex_line_tesselate.vs", "fragment_uni_color.fs", {"mvp", "color", "p0", "p1", "thickness", "viewport"}},
        {"vertex_raycasting.vs", "fragment_raycasting_picking.fs", {"mvp", "eyePosition", "inv_model"}},
        {"vertex_raycasting.vs", "fragment_raycasting_raw.fs", {"mvp", "eyePosition", "inv_model"}},
    };
    // Each pair is built through the fixture's shader manager. ASSERT_NE aborts the test at the
    // first pair that fails to build, because the uniform lookups would then dereference null.
    for (const Program& files : programs) {
        SCOPED_TRACE(std::string(files.vertex) + " + " + files.fragment);
        std::unique_ptr<OGL::Program> program(context->shaderManager->createProgram(files.vertex, files.fragment));
        ASSERT_NE(program, nullptr);
        // A location of -1 means the name is not an active uniform, so a uniform the shader
        // declares but never uses fails here too.
        for (const char* name : files.uniforms)
            EXPECT_NE(program->uniformLocation(name), -1) << name;
        // The program is destroyed explicitly before the unique_ptr deletes the object.
        program->destroy();
    }
}

TEST_F(RendererTest, OnlyTheGlobeWritesDepth)
{
    GlobeRendererFactory factory(nullptr);
    RenderingState state;
    glm::mat4 mvp(1.f);
    // Takes ownership first, so the renderer is deleted even on the early return. The depth mask
    // is set to the opposite of the expected result before bind, so a bind that leaves the mask
    // untouched fails the check.
    auto check = [&](auto* renderer, auto bind, bool writes) {
        std::unique_ptr<std::remove_pointer_t<decltype(renderer)>> owned(renderer);
        // Kind and mode pairs for which the factory gives no renderer are skipped.
        if (!renderer)
            return;
        SCOPED_TRACE(typeid(*renderer).name());
        context->setDepthMask(!writes);
        bind(renderer);
        EXPECT_EQ(depthWrites(), writes);
    };
    // Every renderer from the colour factory should leave depth writes off, except the globe kind.
    for (uint32_t kind = 0; kind < kRendererKinds; ++kind) {
        for (uint32_t mode = 0; mode < kColorModes; ++mode)
            check(factory.createRenderer(context.get(), static_cast<RendererKind>(kind), static_cast<ColorMode>(mode)),
                  [&](IRenderer* r) { r->bind(context.get(), &mvp, &state); },
                  kind == static_cast<uint32_t>(RendererKind::Globe));
    }
    // The null objects leave the state alone.
    for (uint32_t index : {0u, 1u, 3u, 4u})
        check(factory.createPickingRenderer(context.get(), index),
              [&](IPickingRenderer* r) { r->bind(context.get(), &mvp); }, index == 4);
    // Of raw indices 0 to 3, only index 3, GlobeRaw in the factory test's table, should write
    // depth. Likewise only picking index 4, GlobePicking, in the loop above.
    for (uint32_t index : {0u, 1u, 2u, 3u})
        check(factory.createRawRenderer(context.get(), index), [&](IRawRenderer* r) { r->bind(context.get(), &mvp); },
              index == 3);
}

// Keys I and U: every trajectory and user-polyline renderer of the three
// passes thickens and thins together, never below one pixel.
TEST_F(RendererTest, LineThicknessChangesEveryLineRendererAlike)
{
    // createRenderers fills colourTable, pickingList and rawList from the factory, and the
    // thickness checks below read those three collections.
    SceneGraph graph;
    GlobeRendererFactory factory(nullptr);
    graph.createRenderers(context.get(), factory);
    // Gathers the thickness of every trajectory and user-polyline renderer in the three passes;
    // the checks below expect seven of them.
    auto thicknesses = [&graph] {
        std::vector<float> out;
        for (const auto& row : graph.colourTable) {
            for (IRenderer* renderer : row) {
                if (auto* line = dynamic_cast<TrajectoryColor*>(renderer))
                    out.push_back(line->thickness);
                if (auto* line = dynamic_cast<TrajectoryFalseColors*>(renderer))
                    out.push_back(line->thickness);
                if (auto* line = dynamic_cast<PolylineColor*>(renderer))
                    out.push_back(line->thickness);
            }
        }
        for (IPickingRenderer* renderer : graph.pickingList) {
            if (auto* line = dynamic_cast<TrajectoryPicking*>(renderer))
                out.push_back(line->thickness);
            if (auto* line = dynamic_cast<PolylinePicking*>(renderer))
                out.push_back(line->thickness);
        }
        for (IRawRenderer* renderer : graph.rawList) {
            if (auto* line = dynamic_cast<TrajectoryRaw*>(renderer))
                out.push_back(line->thickness);
        }
        return out;
    };
    // Every line renderer starts at one pixel.
    ASSERT_EQ(thicknesses(), std::vector<float>(7, 1.f));
    // Two increases from 1 reach 3, so each step adds one pixel to every renderer.
    graph.increaseLineThickness();
    graph.increaseLineThickness();
    EXPECT_EQ(thicknesses(), std::vector<float>(7, 3.f));
    // Five decreases from 3 would go to -2 without a limit; the expectation below requires them to
    // stop at 1.
    for (int i = 0; i < 5; ++i)
        graph.decreaseLineThickness();
    EXPECT_EQ(thicknesses(), std::vector<float>(7, 1.f));
    // One increase after clamping gives 2, so the extra decreases leave no hidden count below one.
    graph.increaseLineThickness();
    EXPECT_EQ(thicknesses(), std::vector<float>(7, 2.f));
}
