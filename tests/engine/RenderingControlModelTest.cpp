/*
 * Tests RenderingControlModel's registry of rendering configurations. Collection-level and
 * granule-level ids form separate keys, and the first configuration registered for a key is the
 * one kept. getCfg prefers a granule entry over the collection entry. Registration routes each
 * configuration's notifications to the model's changeCallback and saves a stripped copy as the
 * original. The tests call release() only after registration succeeds, so refused configurations
 * stay in their unique_ptr and are freed there.
 */
#include "engine/RenderingControlModel.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorlanex;

namespace {

// Builds a collection-level configuration: the false flag and the zeroed fourth and fifth fields
// leave source, collection and variable, the triple that model.collectionCfg({2, 3, 4}) looks up.
std::unique_ptr<RenderingCfg> collectionCfg(uint32_t source, uint32_t collection, uint32_t variable)
{
    auto cfg = std::make_unique<RenderingCfg>();
    cfg->id = RenderableId(false, source, collection, 0, 0, variable);
    return cfg;
}

// The second and third fields are fixed at 9, yet getCfg({2, 3}, 5, 77, 4) below still finds such
// a configuration, so that lookup matches granule entries by source, granule and variable.
std::unique_ptr<RenderingCfg> granuleCfg(uint32_t source, uint64_t granule, uint32_t variable)
{
    auto cfg = std::make_unique<RenderingCfg>();
    cfg->id = RenderableId(true, 9, 9, source, granule, variable);
    return cfg;
}

} // namespace

TEST(RenderingControlModelTest, AKeyIsRegisteredOnceAndTheFirstConfigurationStays)
{
    TestSupport::LogCapture log;
    RenderingControlModel model;
    auto first = collectionCfg(2, 3, 4);
    first->opacity = 0.5f;
    auto second = collectionCfg(2, 3, 4);
    ASSERT_TRUE(model.registerCfg(first.get()));
    RenderingCfg* registered = first.release();

    // Same key as first: refused, and second is still owned here and freed at scope end.
    EXPECT_FALSE(model.registerCfg(second.get()));
    // The unset callback shows that only an accepted registration installs the forwarding
    // callback.
    EXPECT_FALSE(second->changeCallback) << "a refused configuration is left as it was";
    EXPECT_EQ(model.collectionCfg({2, 3, 4}), registered);

    // The same ids at granule level are another key.
    auto granule = granuleCfg(2, 3, 4);
    EXPECT_TRUE(model.registerCfg(granule.release()));
    // A refused duplicate: the temporary owns it and frees it at the end of the statement.
    EXPECT_FALSE(model.registerCfg(granuleCfg(2, 3, 4).get()));

    // A null configuration is refused and logged as an error rather than dereferenced.
    EXPECT_FALSE(model.registerCfg(nullptr));
    EXPECT_TRUE(log.contains("Tried to register a non existant config", "error"));
}

TEST(RenderingControlModelTest, GetCfgPrefersTheGranuleConfiguration)
{
    RenderingControlModel model;
    auto collection = collectionCfg(2, 3, 4);
    auto granule = granuleCfg(5, 77, 4);
    RenderingCfg* collectionPtr = collection.get();
    RenderingCfg* granulePtr = granule.get();
    ASSERT_TRUE(model.registerCfg(collection.release()));
    ASSERT_TRUE(model.registerCfg(granule.release()));

    bool found = false;
    // Exact granule match (source 5, granule 77, variable 4) wins over the collection entry.
    EXPECT_EQ(model.getCfg({2, 3}, 5, 77, 4, found), granulePtr);
    EXPECT_TRUE(found);
    // Granule 78 is not registered, so the lookup falls back to collection {2, 3} with variable 4.
    EXPECT_EQ(model.getCfg({2, 3}, 5, 78, 4, found), collectionPtr);
    EXPECT_TRUE(found);
    // Neither level matches: null with found set to false.
    EXPECT_EQ(model.getCfg({2, 4}, 5, 78, 4, found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(model.original({2, 4, 4}), nullptr);
}

TEST(RenderingControlModelTest, ChangesAreForwardedToTheModelCallback)
{
    RenderingControlModel model;
    auto owned = collectionCfg(1, 1, 0);
    RenderingCfg* cfg = owned.get();
    // This callback must be replaced at registration; otherwise the notify below would hit the
    // FAIL.
    cfg->changeCallback = [](RenderingCfg*, RenderingCfgProperty) { FAIL() << "replaced at registration"; };
    ASSERT_TRUE(model.registerCfg(owned.release()));

    cfg->notify(RenderingCfgProperty::Opacity); // no model callback yet: silent

    std::vector<std::pair<RenderingCfg*, RenderingCfgProperty>> calls;
    // Installed after registration yet still reached, so the forwarding reads model.changeCallback
    // when a change happens.
    model.changeCallback = [&](RenderingCfg* changed, RenderingCfgProperty code) { calls.emplace_back(changed, code); };
    // setScale notifies exactly once, with the Scale code.
    cfg->setScale(true, 1.f, 10.f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, cfg);
    EXPECT_EQ(calls[0].second, RenderingCfgProperty::Scale);
}

TEST(RenderingControlModelTest, TheOriginalIsACopyWithoutStateOrIdentity)
{
    RenderingControlModel model;
    auto owned = collectionCfg(1, 2, 0);
    RenderingCfg* cfg = owned.get();
    cfg->rendered = true;
    cfg->colormap = "viridis";
    cfg->opacity = 0.7f;
    cfg->color = {200, 200, 75};
    cfg->zIndex = 5.f;
    cfg->interpolation = 1;
    ASSERT_TRUE(model.registerCfg(owned.release()));
    cfg->opacity = 0.1f; // later edits do not reach the original

    // The original is a separate object taken at registration: opacity stays 0.7 despite the later
    // edit, while rendered, id and changeCallback are reset to defaults.
    const RenderingCfg* saved = model.original({1, 2, 0});
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, cfg);
    EXPECT_FALSE(saved->rendered);
    EXPECT_EQ(saved->id, RenderableId());
    EXPECT_FALSE(saved->changeCallback);
    EXPECT_EQ(saved->colormap, "viridis");
    EXPECT_EQ(saved->opacity, 0.7f);
    EXPECT_EQ(saved->color, glm::u8vec3(200, 200, 75));
    EXPECT_EQ(saved->zIndex, 5.f);
    EXPECT_EQ(saved->interpolation, 1);
}
