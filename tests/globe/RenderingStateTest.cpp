/*
 * Checks how RenderingState::deriveFrom turns a RenderingCfg into draw state, and how
 * ColormapTextures turns a named colormap into a cached 1D texture. The fixture registers two
 * colormaps with a ColormapManager and builds ColormapTextures over it. The textures are released
 * before the GL fixture tears down.
 */
#include "GLFixture.h"

#include "data/Image.h"
#include "data/RenderingCfg.h"
#include "engine/ColormapManager.h"
#include "gl/Texture.h"
#include "renderers/ColormapTextures.h"
#include "renderers/RenderingState.h"

#include <memory>

using namespace Vorlanex;

namespace {

class RenderingStateTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        colormaps.addColormap("viridis", {{68, 1, 84}, {33, 145, 140}, {253, 231, 37}});
        colormaps.addColormap("gray", {{0, 0, 0}, {255, 255, 255}});
        // ColormapTextures holds a pointer to colormaps, which is declared earlier and therefore
        // outlives it.
        textures = std::make_unique<ColormapTextures>(&colormaps);
    }

    void TearDown() override
    {
        // The cached GL textures are freed before the base fixture's teardown runs.
        textures.reset();
        GLFixture::TearDown();
    }

    ColormapManager colormaps;
    std::unique_ptr<ColormapTextures> textures;
};

// Every field gets a non-default value so each can be checked on its own; colour 255,51,0 becomes
// 1, 0.2, 0 once divided by 255.
RenderingCfg cfgWith(const std::string& colormap)
{
    RenderingCfg cfg;
    cfg.colormap = colormap;
    cfg.color = {255, 51, 0};
    cfg.opacity = 0.5f;
    cfg.logScale = true;
    cfg.min = 2.f;
    cfg.max = 300.f;
    cfg.zIndex = 7.5f;
    cfg.interpolation = 1;
    return cfg;
}

} // namespace

TEST_F(RenderingStateTest, TheColourOrColormapComesFromTheConfiguration)
{
    RenderingState state;
    // An empty colormap name gives no texture, and the configured colour is used instead.
    state.deriveFrom(cfgWith(""), *textures, context.get());
    EXPECT_EQ(state.colormapTexture, nullptr);
    EXPECT_EQ(state.color, glm::vec3(1.f, 0.2f, 0.f));
    EXPECT_EQ(state.opacity, 0.5f);
    EXPECT_TRUE(state.logScale);
    EXPECT_EQ(state.rangeMin, 2.f);
    EXPECT_EQ(state.rangeMax, 300.f);
    EXPECT_EQ(state.zIndex, 7.5f);
    EXPECT_TRUE(state.bilinear);

    RenderingCfg nearest = cfgWith("viridis");
    // Interpolation 1 gives bilinear and 0 turns it off.
    nearest.interpolation = 0;
    state.deriveFrom(nearest, *textures, context.get());
    ASSERT_NE(state.colormapTexture, nullptr);
    EXPECT_EQ(state.colormapTexture, textures->textures.at("viridis"));
    EXPECT_FALSE(state.bilinear);
}

TEST_F(RenderingStateTest, AKnownColormapBecomesOneClampedTextureOfItsColours)
{
    OGL::Texture* texture = textures->find(context.get(), "viridis");
    ASSERT_NE(texture, nullptr);
    // A second find returns the cached texture and creates no new one.
    EXPECT_EQ(textures->find(context.get(), "viridis"), texture);
    EXPECT_EQ(textures->textures.size(), 1u);
    EXPECT_EQ(texture->dimensions, 1);
    // The width is the number of colours in the map: viridis has three, stored as three RGB
    // channels and clamped at the ends.
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->channels, 3);
    EXPECT_EQ(texture->wrap, OGL::WrapMode::ClampToEdge);

    Image colours;
    texture->readBack(colours);
    ASSERT_EQ(colours.byteSize(), 9u);
    // The bytes read back are the colours in order, three bytes each: 3 colours times 3 channels
    // gives 9.
    const uint8_t expected[9] = {68, 1, 84, 33, 145, 140, 253, 231, 37};
    EXPECT_TRUE(std::equal(expected, expected + 9, colours.data()));
}

TEST_F(RenderingStateTest, AnUnknownColormapFallsBackToTheFirstCachedOrCyan)
{
    RenderingState state;
    state.deriveFrom(cfgWith("no such map"), *textures, context.get());
    // With an empty cache, an unknown name gives no texture and replaces the configured colour
    // with cyan; it adds nothing to the cache.
    EXPECT_EQ(state.colormapTexture, nullptr);
    EXPECT_EQ(state.color, glm::vec3(0.f, 1.f, 1.f));
    EXPECT_TRUE(textures->textures.empty());

    ASSERT_TRUE(textures->add(context.get(), "viridis"));
    ASSERT_TRUE(textures->add(context.get(), "gray"));
    // add refuses a name the ColormapManager does not know.
    EXPECT_FALSE(textures->add(context.get(), "no such map"));
    state.deriveFrom(cfgWith("no such map"), *textures, context.get());
    // gray was added after viridis yet is the one chosen, so "first" follows the cache's own
    // order, not the order of adding.
    EXPECT_EQ(state.colormapTexture, textures->textures.at("gray"));
    EXPECT_EQ(textures->textures.size(), 2u);
}
