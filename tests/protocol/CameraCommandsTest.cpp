/*
 * Tests the command grunt's camera commands and its variable-selection commands against the
 * fixture's recording services. Each test builds a payload on the fixture's request builder and
 * calls a grunt method. It then checks the result through `ok`, the view's recorded call strings,
 * the model's entries and callbacks, or the captured log. The camera tests cover how coordinates
 * are normalised and what counts as a failure. The selection tests use a second fixture whose
 * catalogue holds two entries with the same labels, so that the choice between them is visible.
 */
#include "EngineCommandFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

using Calls = std::vector<std::string>;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class CameraCommandsTest : public EngineCommandFixture {
protected:
    // The view records each move as a string of its name and arguments, and the tests compare
    // whole sequences of these strings.
    const Calls& calls() const { return services.view.calls; }
};

} // namespace

// The view tells the engine itself when a move changed the ground resolution.
TEST_F(CameraCommandsTest, MovesGoToTheView)
{
    grunt.resetCamera(ok);
    EXPECT_TRUE(ok);
    grunt.zoom(true, ok);
    EXPECT_TRUE(ok);
    grunt.zoom(false, ok);
    EXPECT_TRUE(ok);
    grunt.setAltitude(payload(API::CreateSetAltitude(request, 2500000.f)), ok);
    EXPECT_TRUE(ok);
    grunt.setAltitude(payload(API::CreateSetAltitude(request)), ok); // absent: 0, the view clamps it
    EXPECT_TRUE(ok);
    grunt.lookAt(payload(API::CreateLookAt(request, 5.f, 6.f)), ok);
    EXPECT_TRUE(ok);
    // The calls come back in the order the commands were sent; `zoom(true)` is recorded as
    // `zoomIn` and `zoom(false)` as `zoomOut`.
    EXPECT_EQ(calls(), (Calls{"resetCamera", "zoomIn", "zoomOut", "setAltitude 2500000", "setAltitude 0", "lookAt 5 6"}));
}

TEST_F(CameraCommandsTest, LookAtWrapsLongitudeAndClampsLatitude)
{
    struct Case {
        float lon;
        float lat;
        std::string expected;
    };
    // Longitude is wrapped into [-180, 180) and latitude is clamped into [-90, 90]. For example,
    // 190 becomes 190-360 = -170, 180 and 540 both become -180, and -725 becomes -725+720 = -5.
    // Latitude 100 becomes 90, and values already in range pass through unchanged.
    const Case cases[] = {
        {190.f, 45.f, "lookAt -170 45"},  {-190.f, 100.f, "lookAt 170 90"}, {180.f, -90.f, "lookAt -180 -90"},
        {-180.f, 90.f, "lookAt -180 90"}, {540.f, -95.f, "lookAt -180 -90"}, {-725.f, 0.f, "lookAt -5 0"},
        {179.5f, 89.5f, "lookAt 179.5 89.5"},
    };
    for (const auto& c : cases) {
        // The calls are cleared on each pass so that each case compares only its own single call.
        services.view.calls.clear();
        grunt.lookAt(payload(API::CreateLookAt(request, c.lon, c.lat)), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(calls(), Calls{c.expected}) << c.lon << " " << c.lat;
    }

    // No lat field: latitude 0.
    services.view.calls.clear();
    // The builder is used directly so that only lon is written and the lat field is absent from
    // the table.
    API::LookAtBuilder lonOnly(request);
    lonOnly.add_lon(20.f);
    grunt.lookAt(payload(lonOnly.Finish()), ok);
    EXPECT_EQ(calls(), Calls{"lookAt 20 0"});
}

TEST_F(CameraCommandsTest, NonFiniteOrMissingValuesMoveNothing)
{
    // Each pair has exactly one non-finite coordinate, so that a check on just one field would not
    // be enough to pass.
    const std::pair<float, float> positions[] = {{kNaN, 0.f}, {0.f, kNaN}, {kInf, 0.f}, {0.f, -kInf}};
    for (const auto& [lon, lat] : positions) {
        grunt.lookAt(payload(API::CreateLookAt(request, lon, lat)), ok);
        EXPECT_FALSE(ok);
    }
    for (float altitude : {kNaN, kInf, -kInf}) {
        grunt.setAltitude(payload(API::CreateSetAltitude(request, altitude)), ok);
        EXPECT_FALSE(ok);
    }
    // A null payload is refused in the same way as a bad value.
    grunt.lookAt(nullptr, ok);
    EXPECT_FALSE(ok);
    grunt.setAltitude(nullptr, ok);
    EXPECT_FALSE(ok);
    // This is checked once, after every refused command, so a view call made by any one of them
    // would show up here.
    EXPECT_TRUE(calls().empty());
}

TEST_F(CameraCommandsTest, WithoutAViewTheMovesFail)
{
    // With no renderer there is no view. Each move then reports failure, even with valid
    // arguments, and nothing is recorded.
    engine.renderer = nullptr;
    grunt.resetCamera(ok);
    EXPECT_FALSE(ok);
    grunt.zoom(true, ok);
    EXPECT_FALSE(ok);
    grunt.setAltitude(payload(API::CreateSetAltitude(request, 10.f)), ok);
    EXPECT_FALSE(ok);
    grunt.lookAt(payload(API::CreateLookAt(request, 1.f, 2.f)), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(calls().empty());
}

namespace {

// A catalogue of two collections labelled alike, each with a variable labelled
// alike, and the selection changes the model announces.
class SelectionCommandsTest : public EngineCommandFixture {
protected:
    // The entries (3,1,0) and (2,5,4) share the labels Ocean/SST. The entries (2,5,1) and (1,1,0)
    // start out selected. The two callbacks record what the model announces.
    void SetUp() override
    {
        EngineCommandFixture::SetUp();
        auto& entries = engine.collectionsControl.model.entries;
        entries[VariableId(3, 1, 0)] = {"Ocean", "SST", {}, {}, false};
        entries[VariableId(2, 5, 4)] = {"Ocean", "SST", {}, {}, false};
        entries[VariableId(2, 5, 1)] = {"Ocean", "Wind", {}, {}, true};
        entries[VariableId(1, 1, 0)] = {"User polygons", "Regions Of Interest", {}, {}, true};
        auto& model = engine.collectionsControl.model;
        model.selectionChangedCallback = [this](const VariableId& id, const bool& selected) {
            changes.emplace_back(id, selected);
        };
        model.exclusiveSelectionCallback = [this](const VariableId& id) { exclusive.push_back(id); };
    }

    // The expected vectors list ids in ascending order, so this relies on the iteration order of
    // `entries`.
    std::vector<VariableId> selected() const
    {
        std::vector<VariableId> out;
        for (const auto& [id, entry] : engine.collectionsControl.model.entries) {
            if (entry.selected)
                out.push_back(id);
        }
        return out;
    }

    const API::SelectVariableByLabel* byLabel(const char* collection, const char* variable, bool select,
                                              bool exclusiveFlag = false)
    {
        return payload(API::CreateSelectVariableByLabelDirect(request, collection, variable, select, exclusiveFlag));
    }

    // `granuleLevel` is set only when a nonzero granule is given.
    API::RenderableId apiId(uint32_t source, uint32_t collection, uint32_t variable, uint64_t granule = 0)
    {
        return API::RenderableId(granule != 0, API::CollectionId(source, collection), granule, variable);
    }

    // Each change announced by `selectionChangedCallback`, as an id and the new state.
    std::vector<std::pair<VariableId, bool>> changes;
    // The ids passed to `exclusiveSelectionCallback`.
    std::vector<VariableId> exclusive;
};

} // namespace

TEST_F(SelectionCommandsTest, SelectVariableSetsTheEntryOfTheId)
{
    // The granule part of the id does not matter.
    auto id = apiId(3, 1, 0, 42);
    // With granule 42 the id still matches the entry (3,1,0), which joins the two entries already
    // selected.
    grunt.selectVariable(payload(API::CreateSelectVariable(request, &id, true, false)), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(selected(), (std::vector<VariableId>{{1, 1, 0}, {2, 5, 1}, {3, 1, 0}}));
    EXPECT_TRUE(log.contains("Job received: select variable true [false]"));

    id = apiId(2, 5, 4);
    // The exclusive flag deselects every other entry, leaving only (2,5,4), and reports that id
    // once through the exclusive callback.
    grunt.selectVariable(payload(API::CreateSelectVariable(request, &id, true, true)), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(selected(), (std::vector<VariableId>{{2, 5, 4}}));
    EXPECT_EQ(exclusive, (std::vector<VariableId>{{2, 5, 4}}));

    // An unknown variable changes nothing, and is still not a failure.
    id = apiId(9, 9, 9);
    grunt.selectVariable(payload(API::CreateSelectVariable(request, &id, false, false)), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(selected(), (std::vector<VariableId>{{2, 5, 4}}));

    // A payload with no id field fails and leaves the selection as it was.
    grunt.selectVariable(emptyPayload<API::SelectVariable>(), ok);
    EXPECT_FALSE(ok);
    grunt.selectVariable(nullptr, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(selected(), (std::vector<VariableId>{{2, 5, 4}}));
}

TEST_F(SelectionCommandsTest, SelectByLabelTakesTheSmallestMatchingId)
{
    // Both (2,5,4) and (3,1,0) match Ocean/SST, and the smaller id (2,5,4) is chosen. Only one
    // change is announced.
    grunt.selectVariableByLabel(byLabel("Ocean", "SST", true), ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, VariableId(2, 5, 4));
    EXPECT_TRUE(changes[0].second);
    EXPECT_TRUE(log.contains("Job received: select variable true [false]"));

    // Deselecting Wind clears (2,5,1), leaving (1,1,0) from SetUp and (2,5,4) from the previous
    // call.
    grunt.selectVariableByLabel(byLabel("Ocean", "Wind", false), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(selected(), (std::vector<VariableId>{{1, 1, 0}, {2, 5, 4}}));
}

TEST_F(SelectionCommandsTest, SelectByLabelWithoutAnExactMatchFails)
{
    // Matching is exact: case and trailing spaces count, a variable listed under another
    // collection is a miss, and empty labels match nothing.
    const std::pair<const char*, const char*> misses[] = {
        {"ocean", "SST"}, {"Ocean", "sst"}, {"Ocean ", "SST"}, {"Ocean", "Regions Of Interest"}, {"", ""}};
    for (const auto& [collection, variable] : misses) {
        grunt.selectVariableByLabel(byLabel(collection, variable, true, true), ok);
        EXPECT_FALSE(ok) << collection << "/" << variable;
    }
    EXPECT_TRUE(log.contains("Could not find a variable labelled \"sst\" for collection \"Ocean\"", "error"));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(exclusive.empty());

    // Peer bytes reach the log escaped.
    grunt.selectVariableByLabel(byLabel("\x1b[2J", "x\n", true), ok);
    EXPECT_TRUE(log.contains("Could not find a variable labelled \"x\\x0a\" for collection \"\\x1b[2J\"", "error"));

    grunt.selectVariableByLabel(emptyPayload<API::SelectVariableByLabel>(), ok);
    EXPECT_FALSE(ok);
}

TEST_F(SelectionCommandsTest, GetVariableIdRepliesTheFirstMatchOrTheZeroId)
{
    struct Case {
        const char* collection;
        const char* variable;
        uint32_t source, collectionId, variableId;
    };
    // Ocean/SST replies with (2,5,4), the smaller of its two matches. A miss replies with the
    // all-zero id, and `ok` is still true.
    const Case cases[] = {
        {"Ocean", "SST", 2, 5, 4},
        {"Ocean", "Wind", 2, 5, 1},
        {"User polygons", "Regions Of Interest", 1, 1, 0},
        {"Ocean", "SSt", 0, 0, 0},
        {"Land", "SST", 0, 0, 0},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder out(1024);
        auto query = payload(API::CreateGetVariableIdDirect(request, c.collection, c.variable));
        // `replyAs` reads the returned buffer of `size` bytes as a `RenderableIdResult`.
        auto result = replyAs<API::RenderableIdResult>(grunt.getVariableId(out, query, size, ok), size);
        EXPECT_TRUE(ok);
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result->id(), nullptr);
        EXPECT_FALSE(result->id()->granuleLevel());
        EXPECT_EQ(result->id()->collection().sourceId(), c.source) << c.collection << "/" << c.variable;
        EXPECT_EQ(result->id()->collection().collectionId(), c.collectionId);
        EXPECT_EQ(result->id()->variableId(), c.variableId);
        EXPECT_EQ(result->id()->granuleId(), 0u);
    }
    EXPECT_TRUE(log.contains("Result built"));
    EXPECT_TRUE(changes.empty());

    flatbuffers::FlatBufferBuilder out(1024);
    // A query with no labels fails and returns no reply buffer.
    EXPECT_EQ(grunt.getVariableId(out, emptyPayload<API::GetVariableId>(), size, ok), nullptr);
    EXPECT_FALSE(ok);
}
