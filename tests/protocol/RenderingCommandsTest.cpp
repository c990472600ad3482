/*
 * Exercises CommandGrunt's rendering commands: setting a rendering configuration, reading one
 * back, and listing the renderables shown. SetUp registers one configuration for collection (1,
 * 12) variable 3 with the "gray" colormap. set() and get() build FlatBuffer requests in a shared
 * builder, pass them to the grunt and return its verdict or verified reply. The tests then check
 * the registered object, the display jobs drained from engine.displayQueue, and the captured log.
 * Wire values are sent out of range on purpose so that the clamping, wrapping and refusal rules
 * can be seen.
 */
#include "protocol/CommandGrunt.h"

#include "engine/FakeRenderingViews.h"
#include "protocol/ApiReaders.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

// Non-finite values that NonFiniteNumbersChangeNothing puts into single fields; every one of them
// must make the command fail.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// What a client sends; every field is written, even those equal to zero.
struct SentCfg {
    // Sent as true, yet setRenderingCfg is expected to leave the stored rendered flag as it was
    // (false).
    bool rendered = true;
    bool logScale = true;
    float min = 2.f;
    float max = 5.f;
    float opacity = 0.5f;
    float zIndex = 3.f;
    // 260 does not fit in eight bits, so red is expected back as 4 (260 − 256); 1 and 2 pass
    // unchanged.
    uint32_t r = 260, g = 1, b = 2;
    std::string colormap = "viridis";
    uint8_t renderMethod = 5;
    uint32_t particlesCount = 5000;
    // Expected back as 44 (300 − 256), both in the stored configuration and in the reply.
    uint32_t particlesTTL = 300;
    uint32_t streamlineLength = 16;
    float streamlineSpring = 0.25f;
    // The collection-level id that SetUp registers: source 1, collection 12, granule 0, variable
    // 3.
    API::RenderableId id{false, API::CollectionId(1, 12), 0, 3};
    uint8_t interpolation = 1;
};

class RenderingCommands : public ::testing::Test {
protected:
    // Every field other than the id and colormap keeps RenderingCfg's defaults, so max reads back
    // as 1 and rendered as false.
    void SetUp() override
    {
        services.init(engine);
        // The rendering controller forwards changed configurations to the engine.
        engine.renderingControl.init(&list, &engine.colormapManager);
        auto cfg = std::make_unique<RenderingCfg>();
        cfg->id = RenderableId(false, 1, 12, 0, 0, 3);
        cfg->colormap = "gray";
        ASSERT_TRUE(engine.renderingControl.model.registerCfg(cfg.get()));
        // release() comes only after the assertion passes, so a failed registration still deletes
        // the object. After that the fixture keeps only a raw pointer to the very object the model
        // holds.
        registered = cfg.release();
    }

    // Sends every field of sent as one SetRenderingCfg and returns the ok flag the grunt sets. The
    // grunt's return value is expected to be null whether the command succeeds or is refused.
    bool set(const SentCfg& sent)
    {
        // The builder is reused, so each call replaces the previous request; the root read below
        // points into its buffer.
        request.Clear();
        const API::Color color(sent.r, sent.g, sent.b);
        auto cfg = API::CreateRenderingCfg(request, sent.rendered, sent.logScale, sent.min, sent.max, sent.opacity,
                                           sent.zIndex, &color, request.CreateString(sent.colormap),
                                           sent.renderMethod, sent.particlesCount, sent.particlesTTL,
                                           sent.streamlineLength, sent.streamlineSpring, &sent.id,
                                           static_cast<API::Interpolation>(sent.interpolation));
        request.Finish(API::CreateSetRenderingCfg(request, cfg));
        bool ok = false;
        EXPECT_EQ(grunt.setRenderingCfg(flatbuffers::GetRoot<API::SetRenderingCfg>(request.GetBufferPointer()), ok),
                  nullptr);
        return ok;
    }

    // The reply's configuration, or null when the command failed.
    const API::RenderingCfg* get(const API::RenderableId& id)
    {
        request.Clear();
        request.Finish(API::CreateGetRenderingCfg(request, &id));
        reply.Clear();
        bool ok = false;
        uint64_t size = 0;
        const uint8_t* bytes = grunt.getRenderingCfg(
            reply, flatbuffers::GetRoot<API::GetRenderingCfg>(request.GetBufferPointer()), size, ok);
        // A refused lookup must leave no reply behind: no bytes and a zero size.
        if (!ok) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0u);
            return nullptr;
        }
        // The reply is verified before its fields are read, so a malformed buffer shows up as a
        // test failure.
        flatbuffers::Verifier verifier(bytes, size);
        EXPECT_TRUE(verifier.VerifyBuffer<API::RenderingCfgResult>(nullptr));
        // Points into reply, so it stays valid only until the next get() clears that builder.
        return flatbuffers::GetRoot<API::RenderingCfgResult>(bytes)->cfg();
    }

    // The configurations the main thread was asked to apply.
    std::vector<RenderingCfg> configJobs()
    {
        std::vector<RenderingCfg> out;
        DisplayJob job;
        // Drains the whole queue and drops jobs of other kinds, so a later call sees only jobs
        // queued after this one.
        while (engine.displayQueue.tryPop(job)) {
            if (job.kind == DisplayJobKind::SetConfig)
                out.push_back(job.cfg);
        }
        return out;
    }

    // Declared first, so it is built before and destroyed after the members that log.
    LogCapture log;
    EngineServices services;
    Engine engine;
    FakeListView list;
    // Members are initialised in declaration order, so engine already exists when the grunt
    // receives its address.
    CommandGrunt grunt{&engine};
    RenderingCfg* registered = nullptr;
    flatbuffers::FlatBufferBuilder request;
    flatbuffers::FlatBufferBuilder reply;
};

TEST_F(RenderingCommands, SetRenderingCfgChangesEverythingButRenderedAndTellsTheView)
{
    // All defaults, aimed at the registered id, so the existing configuration is updated in place.
    ASSERT_TRUE(set({}));

    const RenderingCfg& cfg = *registered;
    EXPECT_FALSE(cfg.rendered);
    EXPECT_TRUE(cfg.logScale);
    EXPECT_EQ(cfg.min, 2.f);
    EXPECT_EQ(cfg.max, 5.f);
    EXPECT_EQ(cfg.opacity, 0.5f);
    EXPECT_EQ(cfg.zIndex, 3.f);
    EXPECT_EQ(cfg.color, glm::u8vec3(4, 1, 2));
    EXPECT_EQ(cfg.colormap, "viridis");
    // The wire value 5 is read as RenderStreamlines.
    EXPECT_EQ(cfg.renderMethod, RenderStreamlines);
    EXPECT_EQ(cfg.particlesCount, 5000u);
    EXPECT_EQ(cfg.particlesTTL, 44u);
    EXPECT_EQ(cfg.streamlineLength, 16u);
    EXPECT_EQ(cfg.streamlineSpring, 0.25f);
    EXPECT_EQ(cfg.interpolation, 1u);
    EXPECT_EQ(cfg.id, RenderableId(false, 1, 12, 0, 0, 3));
    // The model still returns the same object, so the update wrote into it instead of registering
    // a new one.
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 12, 3}), registered);
    EXPECT_FALSE(log.contains("Could not find the true cfg for the renderable, registering the one passed with the "
                              "command"));

    // The change reaches the main thread as one display job.
    auto jobs = configJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].colormap, "viridis");
    EXPECT_EQ(jobs[0].id, registered->id);
}

TEST_F(RenderingCommands, WireValuesAreReadIntoWhatTheRenderersTake)
{
    struct Case {
        const char* what;
        SentCfg sent;
        uint8_t renderMethod;
        uint8_t interpolation;
        uint32_t particlesCount;
        uint32_t streamlineLength;
    };
    std::vector<Case> cases;
    auto with = [&cases](const char* what, auto change, uint8_t method, uint8_t interpolation, uint32_t count,
                         uint32_t length) {
        SentCfg sent;
        change(sent);
        cases.push_back({what, sent, method, interpolation, count, length});
    };
    with("as sent", [](SentCfg&) {}, 5, 1, 5000, 16);
    // 9 is outside the accepted methods and falls back to 0, while 6 below is still accepted.
    with("unknown method", [](SentCfg& s) { s.renderMethod = 9; }, 0, 1, 5000, 16);
    with("last method", [](SentCfg& s) { s.renderMethod = 6; }, 6, 1, 5000, 16);
    // The unknown value 2 is read as 0, the same result as the nearest case that follows.
    with("unknown interpolation", [](SentCfg& s) { s.interpolation = 2; }, 5, 0, 5000, 16);
    with("nearest", [](SentCfg& s) { s.interpolation = 0; }, 5, 0, 5000, 16);
    with("particles at the limit", [](SentCfg& s) { s.particlesCount = kMaxParticlesCount; }, 5, 1,
         kMaxParticlesCount, 16);
    // Four billion is clamped to kMaxParticlesCount, which the warning checked below prints as
    // 65536.
    with("too many particles", [](SentCfg& s) { s.particlesCount = 4'000'000'000u; }, 5, 1, kMaxParticlesCount, 16);
    with("trails too long", [](SentCfg& s) { s.streamlineLength = kMaxStreamlineLength + 1; }, 5, 1, 5000,
         kMaxStreamlineLength);

    // Every case starts from a default SentCfg, so a value left over from the previous case cannot
    // hide a wrong result.
    for (const Case& c : cases) {
        ASSERT_TRUE(set(c.sent)) << c.what;
        EXPECT_EQ(registered->renderMethod, c.renderMethod) << c.what;
        EXPECT_EQ(registered->interpolation, c.interpolation) << c.what;
        EXPECT_EQ(registered->particlesCount, c.particlesCount) << c.what;
        EXPECT_EQ(registered->streamlineLength, c.streamlineLength) << c.what;
    }
    EXPECT_TRUE(log.contains("Particles count 4000000000 reduced to 65536", "warn"));
}

TEST_F(RenderingCommands, NonFiniteNumbersChangeNothing)
{
    std::vector<std::pair<const char*, void (*)(SentCfg&)>> cases = {
        {"min", [](SentCfg& s) { s.min = kNaN; }},
        {"max", [](SentCfg& s) { s.max = kInf; }},
        {"opacity", [](SentCfg& s) { s.opacity = kNaN; }},
        {"zIndex", [](SentCfg& s) { s.zIndex = -kInf; }},
        {"streamlineSpring", [](SentCfg& s) { s.streamlineSpring = kNaN; }},
    };
    for (const auto& [what, change] : cases) {
        // Variable 3 is registered and variable 8 is not, so both the update path and the
        // register-as-sent path must refuse.
        for (uint32_t variable : {3u, 8u}) { // registered, then unknown
            SentCfg sent;
            sent.id = API::RenderableId(false, API::CollectionId(1, 12), 0, variable);
            change(sent);
            EXPECT_FALSE(set(sent)) << what;
        }
    }
    // Nothing was written: "gray" and the default max of 1 remain, and variable 8 was not
    // registered the way an unknown renderable otherwise is.
    EXPECT_EQ(registered->colormap, "gray");
    EXPECT_EQ(registered->max, 1.f);
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 12, 8}), nullptr);
    EXPECT_TRUE(configJobs().empty());
    EXPECT_TRUE(log.contains("Rendering configuration refused: a number of the configuration is not finite", "error"));
}

TEST_F(RenderingCommands, AnUnknownRenderableIsRegisteredAsSent)
{
    SentCfg sent;
    // Granule 77 of collection (2, 9), which nothing has registered, so the sent configuration is
    // registered as it stands.
    sent.id = API::RenderableId(true, API::CollectionId(2, 9), 77, 1);
    ASSERT_TRUE(set(sent));
    EXPECT_TRUE(log.contains(
        "Could not find the true cfg for the renderable, registering the one passed with the command", "error"));
    auto jobs = configJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The stored id uses the collection's source, 2, as the granule's own source.
    EXPECT_EQ(jobs[0].id, RenderableId(true, 2, 9, 2, 77, 1));

    // Every sent field comes back, including the wrapped red of 4 and the lifetime of 44. rendered
    // stays true because the configuration was registered as sent, not merged into an existing
    // one.
    const API::RenderingCfg* cfg = get(sent.id);
    ASSERT_NE(cfg, nullptr);
    EXPECT_TRUE(log.contains("rCfg retrieved from engine: true", "debug"));
    EXPECT_TRUE(log.contains("rCfg converted to flatbuffers: true", "debug"));
    EXPECT_TRUE(cfg->rendered());
    EXPECT_TRUE(cfg->logScale());
    EXPECT_EQ(cfg->min(), 2.f);
    EXPECT_EQ(cfg->max(), 5.f);
    EXPECT_EQ(cfg->opacity(), 0.5f);
    EXPECT_EQ(cfg->zIndex(), 3.f);
    ASSERT_NE(cfg->color(), nullptr);
    EXPECT_EQ(cfg->color()->r(), 4u);
    EXPECT_EQ(cfg->color()->g(), 1u);
    EXPECT_EQ(cfg->color()->b(), 2u);
    EXPECT_EQ(cfg->colormap()->str(), "viridis");
    EXPECT_EQ(cfg->renderMethod(), 5u);
    EXPECT_EQ(cfg->particlesCount(), 5000u);
    EXPECT_EQ(cfg->particlesTTL(), 44u);
    EXPECT_EQ(cfg->streamlineLength(), 16u);
    EXPECT_EQ(cfg->streamlineSpring(), 0.25f);
    EXPECT_EQ(cfg->interpolation(), API::Interpolation::Bilinear);
    ASSERT_NE(cfg->id(), nullptr);
    EXPECT_TRUE(cfg->id()->granuleLevel());
    EXPECT_EQ(cfg->id()->collection().sourceId(), 2u);
    EXPECT_EQ(cfg->id()->collection().collectionId(), 9u);
    EXPECT_EQ(cfg->id()->granuleId(), 77u);
    EXPECT_EQ(cfg->id()->variableId(), 1u);
}

TEST_F(RenderingCommands, GetRenderingCfgFindsOnlyTheConfigurationOfItsKey)
{
    // A granule-level configuration of granule 0 goes out as a collection's.
    SentCfg sent;
    // Granule 0 at granule level; reading it back reports a collection-level id.
    sent.id = API::RenderableId(true, API::CollectionId(2, 9), 0, 1);
    ASSERT_TRUE(set(sent));
    const API::RenderingCfg* cfg = get(sent.id);
    ASSERT_NE(cfg, nullptr);
    EXPECT_FALSE(cfg->id()->granuleLevel());

    // The collection's configuration is registered: the default one is sent whole.
    cfg = get(API::RenderableId(false, API::CollectionId(1, 12), 0, 3));
    ASSERT_NE(cfg, nullptr);
    EXPECT_FALSE(cfg->rendered());
    EXPECT_EQ(cfg->max(), 1.f);
    EXPECT_EQ(cfg->colormap()->str(), "gray");
    EXPECT_EQ(cfg->interpolation(), API::Interpolation::Nearest);
    EXPECT_FALSE(cfg->id()->granuleLevel());
    EXPECT_EQ(cfg->id()->collection().sourceId(), 1u);
    EXPECT_EQ(cfg->id()->collection().collectionId(), 12u);

    // Cleared so that the counts below see only the two failed lookups.
    log.clear();
    // No configuration of its own for a granule of that collection, nor for an
    // unknown variable.
    EXPECT_EQ(get(API::RenderableId(true, API::CollectionId(1, 12), 5, 3)), nullptr);
    EXPECT_EQ(get(API::RenderableId(false, API::CollectionId(1, 12), 0, 4)), nullptr);
    EXPECT_EQ(log.count("rCfg retrieved from engine: false"), 2u);
    EXPECT_FALSE(log.contains("rCfg converted to flatbuffers: true"));
}

TEST_F(RenderingCommands, ListRenderablesPairsEachShownRenderableWithItsUri)
{
    uint64_t size = 0;
    bool ok = false;
    // Each call clears reply, which invalidates the result returned by the previous call.
    auto listed = [&]() {
        reply.Clear();
        const uint8_t* bytes = grunt.listRenderables(reply, size, ok);
        EXPECT_TRUE(ok);
        flatbuffers::Verifier verifier(bytes, size);
        EXPECT_TRUE(verifier.VerifyBuffer<API::RenderableListResult>(nullptr));
        return flatbuffers::GetRoot<API::RenderableListResult>(bytes);
    };

    // No render set yet, then an empty one.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass runs with no render set and the second with an empty one; both must give
        // non-null, empty vectors.
        const API::RenderableListResult* result = listed();
        ASSERT_NE(result->uris(), nullptr);
        ASSERT_NE(result->ids(), nullptr);
        EXPECT_EQ(result->uris()->size(), 0u);
        EXPECT_EQ(result->ids()->size(), 0u);
        // Static, so engine.renderSet still points to a live set after the loop body ends.
        static const std::set<RenderableId> empty;
        engine.renderSet = &empty;
    }

    // The granule's own source, 3, differs from its collection's, so the reply shows which of the
    // two is sent.
    const RenderableId granule(true, 2, 9, 3, 77, 1);
    const RenderableId shape(false, 1, 1, 0, 0, 0);
    const std::set<RenderableId> shown{granule, shape};
    engine.renderSet = &shown;
    // Only the granule has a requested URI; the shape is expected to be listed with an empty
    // string.
    engine.requestedUris[granule] = "mem://g77";

    const API::RenderableListResult* result = listed();
    ASSERT_EQ(result->ids()->size(), 2u);
    ASSERT_EQ(result->uris()->size(), 2u);
    // The order of the two entries is not assumed; each entry is recognised by its level.
    for (flatbuffers::uoffset_t i = 0; i < 2; ++i) {
        const API::RenderableId* id = result->ids()->Get(i);
        const std::string uri = result->uris()->Get(i)->str();
        if (id->granuleLevel()) {
            // A granule names its own source.
            EXPECT_EQ(id->collection().sourceId(), 3u);
            EXPECT_EQ(id->collection().collectionId(), 9u);
            EXPECT_EQ(id->granuleId(), 77u);
            EXPECT_EQ(id->variableId(), 1u);
            EXPECT_EQ(uri, "mem://g77");
        } else {
            EXPECT_EQ(id->collection().sourceId(), 1u);
            EXPECT_EQ(id->collection().collectionId(), 1u);
            EXPECT_EQ(uri, "");
        }
    }
}

} // namespace
