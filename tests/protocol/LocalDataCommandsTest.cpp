/*
 * Tests how CommandGrunt handles the three local-data commands: adding a collection, adding a
 * variable and pushing a granule with its values. The fixture encodes each request into one shared
 * FlatBuffers builder, passes the root table to the grunt, and then reads the results back from
 * the metadata service, the rendering and catalogue models, the data store, the local index and
 * the captured log. Every builder helper clears that same buffer first, so a payload pointer stays
 * valid only until the next helper call. The cases cover duplicates and merges, malformed pushes,
 * storage shared by URI, the order of storing and announcing, and rollback when an allocation
 * fails.
 */
#include "protocol/CommandGrunt.h"

#include "FailingAllocations.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

using Strings = std::vector<std::string>;
using Tags = std::vector<std::pair<std::string, std::string>>;

// One variable as sent: id goes into the body, while the id inside the RenderableId is passed
// separately by addVariable, so the two can be made to disagree.
struct SentVariable {
    uint32_t id = 0;
    std::string label;
    Strings fields;
    Tags tags;
};

// The defaults are a 2x2 grid with 4 ground control points, which the handler accepts; the
// malformed cases set gcps to 3 or 5 to break that match.
struct PushedResolution {
    std::string uri = "mem://g1";
    uint32_t nx = 2;
    uint32_t ny = 2;
    size_t gcps = 4;
};

// The defaults describe one channel of 2x3 values of data type 4, which is stored as Float32 with
// 4 bytes per channel, so 2·3·1·4 = 24 bytes; offsets, scale factors and fill values each have one
// entry, one per channel.
struct PushedField {
    std::string name = "sst";
    uint8_t channels = 1;
    uint32_t width = 2;
    uint32_t height = 3;
    uint8_t dataType = 4;
    size_t offsets = 1;
    size_t scaleFactors = 1;
    size_t fillValues = 1;
    size_t bytes = 24;
    uint8_t seed = 0; // data byte k is seed + k
};

struct GranulePush {
    std::string dataId = "g1";
    uint64_t granuleId = 0;
    uint8_t dataModel = 0;
    std::vector<PushedResolution> resolutions{PushedResolution{}};
    std::vector<PushedField> fields{PushedField{}};
    std::optional<size_t> buckets; // one per field unless set
    // The flag and the value are set separately so they can disagree: a title with its flag clear
    // is dropped, and a set flag with no title is refused.
    bool hasTitle = false;
    std::optional<std::string> title;
    bool hasLatMin = false;
};

// Every variable gets units "K" and the same trailing value 3; only id, label, fields and tags
// vary.
flatbuffers::Offset<API::Variable> buildVariable(flatbuffers::FlatBufferBuilder& fbb, const SentVariable& sent)
{
    std::vector<flatbuffers::Offset<API::Tag>> tags;
    for (const auto& [name, value] : sent.tags)
        tags.push_back(API::CreateTag(fbb, fbb.CreateString(name), fbb.CreateString(value)));
    return API::CreateVariable(fbb, sent.id, fbb.CreateString(sent.label), fbb.CreateString("K"),
                               fbb.CreateVectorOfStrings(sent.fields), fbb.CreateVector(tags), 3);
}

// The cast wraps modulo 256, so seed 100 with count 24 gives 100..123, and a seed tells two pushes
// of one field apart by their first byte.
std::vector<uint8_t> bytes(size_t count, uint8_t seed)
{
    std::vector<uint8_t> out(count);
    for (size_t k = 0; k < count; ++k)
        out[k] = static_cast<uint8_t>(seed + k);
    return out;
}

// grunt is built from &engine, so engine must be declared before it; log comes first so it exists
// before, and outlives, everything that writes to it.
class LocalDataCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.init(engine);
        // As the catalogue controller's init wires it.
        engine.collectionsControl.model.metadata = &engine.metadataMediator;
    }

    // The grunt is expected to return no reply buffer, so success is read from ok alone; withId
    // false leaves out the RenderableId, which the handler refuses.
    bool addCollection(uint32_t sourceId, uint32_t collectionId, const std::string& label,
                       const std::vector<SentVariable>& variables = {}, bool withId = true)
    {
        request.Clear();
        std::vector<flatbuffers::Offset<API::Variable>> built;
        for (const auto& variable : variables)
            built.push_back(buildVariable(request, variable));
        // Both tags use the key "kind"; the registered map keeps only the last, "satellite".
        auto tags = std::vector<flatbuffers::Offset<API::Tag>>{
            API::CreateTag(request, request.CreateString("kind"), request.CreateString("model")),
            API::CreateTag(request, request.CreateString("kind"), request.CreateString("satellite"))};
        const API::RenderableId id(false, API::CollectionId(sourceId, collectionId), 99, 5);
        auto collection = API::CreateCollection(request, withId ? &id : nullptr, true, false, true, true,
                                                request.CreateString(label), request.CreateVector(tags),
                                                request.CreateVector(built), 42);
        request.Finish(API::CreateAddCollection(request, collection));
        // ok starts true, so a false result can only come from the grunt clearing it.
        bool ok = true;
        EXPECT_EQ(grunt.addCollection(flatbuffers::GetRoot<API::AddCollection>(request.GetBufferPointer()), ok),
                  nullptr);
        return ok;
    }

    // The source id is fixed at 7, yet the tests find the variable under source 1 and log it as
    // "1/…", so the source sent is not the one it is stored under.
    bool addVariable(uint32_t collectionId, uint32_t idVariable, const SentVariable& variable)
    {
        request.Clear();
        const API::RenderableId id(false, API::CollectionId(7, collectionId), 0, idVariable);
        request.Finish(API::CreateAddVariable(request, &id, buildVariable(request, variable)));
        bool ok = true;
        EXPECT_EQ(grunt.addVariable(flatbuffers::GetRoot<API::AddVariable>(request.GetBufferPointer()), ok), nullptr);
        return ok;
    }

    bool addGranule(const GranulePush& sent)
    {
        bool ok = true;
        EXPECT_EQ(grunt.addGranule(buildGranule(sent), ok), nullptr);
        return ok;
    }

    // The returned table points into request's buffer and is only valid until the builder is
    // cleared again.
    const API::AddGranule* buildGranule(const GranulePush& sent)
    {
        request.Clear();
        std::vector<flatbuffers::Offset<API::IDFDescriptor>> resolutions;
        for (const auto& resolution : sent.resolutions) {
            std::vector<API::GCP> gcps;
            for (size_t k = 0; k < resolution.gcps; ++k)
                gcps.emplace_back(10.f + k, 45.f - k, int(k % 2), int(k / 2));
            auto grid = API::CreateGrid(request, resolution.nx, resolution.ny, request.CreateVectorOfStructs(gcps));
            resolutions.push_back(
                API::CreateIDFDescriptor(request, request.CreateString(resolution.uri), 250.f, 2, 3, grid, -7));
        }
        std::vector<flatbuffers::Offset<API::DataBucket>> buckets;
        for (const auto& field : sent.fields) {
            auto info = API::CreateBucketInfo(request, field.channels, field.width, field.height, field.dataType,
                                              request.CreateVector(std::vector<float>(field.offsets, 1.f)),
                                              request.CreateVector(std::vector<float>(field.scaleFactors, 0.5f)),
                                              request.CreateVector(std::vector<float>(field.fillValues, -1.f)));
            auto values = request.CreateVector(bytes(field.bytes, field.seed));
            buckets.push_back(API::CreateDataBucket(request, info, values));
        }
        // When buckets is set, the list is cut or padded with copies of the first bucket's offset;
        // buckets = 1 with two fields leaves one bucket for two names.
        buckets.resize(sent.buckets.value_or(buckets.size()), buckets.empty() ? 0 : buckets.front());
        Strings names;
        for (const auto& field : sent.fields)
            names.push_back(field.name);
        auto data =
            API::CreateGranuleData(request, request.CreateVectorOfStrings(names), request.CreateVector(buckets));
        // Strings and vectors are all created before GranuleMetadataBuilder starts, since
        // FlatBuffers forbids creating objects while a table is being built.
        auto dataId = request.CreateString(sent.dataId);
        auto resolutionsVector = request.CreateVector(resolutions);
        // Offset 0 marks no title; add_title is skipped then, so the field is absent rather than
        // empty.
        auto title = sent.title ? request.CreateString(*sent.title) : 0;
        // The escape sequence is there so the log test can check that peer text is written
        // escaped.
        auto institution = request.CreateString("\x1b[31mlab");
        API::GranuleMetadataBuilder granule(request);
        granule.add_sourceId(1);
        granule.add_collectionId(12);
        granule.add_granuleId(sent.granuleId);
        granule.add_dataId(dataId);
        granule.add_dataModel(static_cast<API::DataModel>(sent.dataModel));
        granule.add_start(1000);
        granule.add_stop(2000);
        granule.add_resolutions(resolutionsVector);
        granule.add_hasTitle(sent.hasTitle);
        if (sent.title)
            granule.add_title(title);
        granule.add_hasInstitution(true);
        granule.add_institution(institution);
        granule.add_hasLatMin(sent.hasLatMin);
        // latMin is always written; only hasLatMin decides whether the granule keeps it.
        granule.add_latMin(-30.f);
        auto metadata = granule.Finish();
        request.Finish(API::CreateAddGranule(request, metadata, data));
        return flatbuffers::GetRoot<API::AddGranule>(request.GetBufferPointer());
    }

    // hasData is checked first so getData runs only for data that is present; its found flag is
    // ignored here.
    ImageHandle stored(const std::string& uri, const std::string& field, BucketInfo& info)
    {
        bool found = false;
        if (!services.store.hasData(uri, field))
            return nullptr;
        return services.store.getData(uri, {field}, info, found);
    }

    LogCapture log;
    EngineServices services;
    Engine engine;
    CommandGrunt grunt{&engine};
    flatbuffers::FlatBufferBuilder request;
};

// A second registration of the same ids returns success but changes nothing, and two variables
// with the same id merge into one.
TEST_F(LocalDataCommands, AddCollectionRegistersTheLocalCollectionOnce)
{
    EXPECT_TRUE(addCollection(7, 12, "Buoys",
                              {{3, "Temperature", {"t"}, {{"a", "1"}}}, {3, "Temperature 2", {"s"}, {{"a", "2"}}}}));
    EXPECT_TRUE(addCollection(7, 12, "Other label"));

    CollectionCfg cfg;
    // Sent under source 7, held under source 1.
    EXPECT_FALSE(services.metadata.getCollection({7, 12}, cfg));
    ASSERT_TRUE(services.metadata.getCollection({1, 12}, cfg));
    EXPECT_EQ(cfg.label, "Buoys"); // the first registration stays
    EXPECT_TRUE(cfg.mustBeCurrent);
    EXPECT_FALSE(cfg.xSeamless);
    EXPECT_TRUE(cfg.ySeamless);
    EXPECT_TRUE(cfg.local);
    EXPECT_EQ(cfg.extraValue, 42u);
    EXPECT_EQ(cfg.tags, (std::map<std::string, std::string>{{"kind", "satellite"}}));
    // A variable id sent twice is one variable, merged.
    ASSERT_EQ(cfg.variables.size(), 1u);
    const VariableCfg& variable = cfg.variables.at(3);
    EXPECT_EQ(variable.label, "Temperature 2");
    EXPECT_EQ(variable.units, "K");
    // Fields are the union of both sends, while the label and tags come from the later one.
    EXPECT_EQ(variable.fields, (std::set<std::string>{"s", "t"}));
    EXPECT_EQ(variable.tags, (std::map<std::string, std::string>{{"a", "2"}}));
    // The catalogue is not rebuilt by a collection alone.
    EXPECT_TRUE(engine.collectionsControl.model.entries.empty());
}

TEST_F(LocalDataCommands, AddCollectionWithoutIdChangesNothing)
{
    EXPECT_FALSE(addCollection(7, 12, "Buoys", {}, false));
    std::set<CollectionId> collections;
    services.metadata.listCollections(collections);
    EXPECT_TRUE(collections.empty());
}

TEST_F(LocalDataCommands, AddVariableGivesACatalogueEntryAndADefaultConfiguration)
{
    ASSERT_TRUE(addCollection(1, 12, "Buoys"));
    // Tag key "k" is sent twice; the map keeps the later value "w".
    EXPECT_TRUE(addVariable(12, 3, {3, "Temperature", {"sst"}, {{"k", "v"}, {"k", "w"}}}));

    VariableCfg variable;
    ASSERT_TRUE(engine.metadataMediator.getVariableCfg({1, 12}, 3, variable));
    EXPECT_EQ(variable.label, "Temperature");
    EXPECT_EQ(variable.fields, (std::set<std::string>{"sst"}));
    EXPECT_EQ(variable.tags, (std::map<std::string, std::string>{{"k", "w"}}));

    ASSERT_EQ(engine.collectionsControl.model.entries.count(VariableId(1, 12, 3)), 1u);
    const RenderingCfg* cfg = engine.renderingControl.model.collectionCfg({1, 12, 3});
    ASSERT_NE(cfg, nullptr);
    // The default configuration has an id with zeroes for the two middle parts, is not rendered,
    // spans 0..1 with opacity 0 and has no colormap.
    EXPECT_EQ(cfg->id, RenderableId(false, 1, 12, 0, 0, 3));
    EXPECT_FALSE(cfg->rendered);
    EXPECT_EQ(cfg->min, 0.f);
    EXPECT_EQ(cfg->max, 1.f);
    EXPECT_EQ(cfg->opacity, 0.f);
    EXPECT_TRUE(cfg->colormap.empty());

    // Sent again: the store refuses, the configuration already held stays.
    EXPECT_TRUE(addVariable(12, 3, {3, "Renamed", {"x"}, {}}));
    EXPECT_TRUE(log.contains("Cannot add variable if it already exists", "error"));
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 12, 3}), cfg);
    ASSERT_TRUE(engine.metadataMediator.getVariableCfg({1, 12}, 3, variable));
    EXPECT_EQ(variable.label, "Temperature");
}

TEST_F(LocalDataCommands, AddVariableIntoAnUnknownCollectionStillRegistersItsConfiguration)
{
    // The variable is absent from the catalogue, but its rendering configuration is created
    // anyway.
    EXPECT_TRUE(addVariable(40, 0, {0, "Lost", {"f"}, {}}));
    EXPECT_TRUE(log.contains("Could not add variable to a non-registered collection: 1/40:0", "error"));
    EXPECT_TRUE(engine.collectionsControl.model.entries.empty());
    EXPECT_NE(engine.renderingControl.model.collectionCfg({1, 40, 0}), nullptr);
}

TEST_F(LocalDataCommands, AddVariableWithTwoDifferentIdsChangesNothing)
{
    ASSERT_TRUE(addCollection(1, 12, "Buoys"));
    // The RenderableId says 3 and the body says 4, so the push is refused and neither id gets a
    // configuration.
    EXPECT_FALSE(addVariable(12, 3, {4, "Temperature", {"sst"}, {}}));

    CollectionCfg cfg;
    ASSERT_TRUE(services.metadata.getCollection({1, 12}, cfg));
    EXPECT_TRUE(cfg.variables.empty());
    EXPECT_TRUE(engine.collectionsControl.model.entries.empty());
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 12, 3}), nullptr);
    EXPECT_EQ(engine.renderingControl.model.collectionCfg({1, 12, 4}), nullptr);
}

TEST_F(LocalDataCommands, AddGranuleStoresTheValuesAndIndexesTheGranule)
{
    GranulePush sent;
    sent.hasLatMin = true;
    sent.hasTitle = false;
    // A title sent with its flag clear must not appear in the granule.
    sent.title = "not announced";
    sent.dataModel = 9;
    ASSERT_TRUE(addGranule(sent));

    BucketInfo info;
    ImageHandle image = stored("mem://g1", "sst", info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(image->channels, 1u);
    EXPECT_EQ(image->bytesPerChannel, 4u);
    EXPECT_EQ(image->byteSize(), 24u);
    EXPECT_EQ(image->dataType, Image::Float32);
    EXPECT_TRUE(image->filled);
    // The stored image holds the pushed bytes exactly, seed 0 giving 0..23.
    EXPECT_EQ(std::vector<uint8_t>(image->data(), image->data() + 24), bytes(24, 0));
    EXPECT_EQ(info.dataType, 4u);
    EXPECT_EQ(info.offsets, std::vector<float>{1.f});
    EXPECT_EQ(info.scaleFactors, std::vector<float>{0.5f});
    EXPECT_EQ(info.fillValues, std::vector<float>{-1.f});

    ASSERT_EQ(engine.localIndex.index.size(), 1u);
    GranuleMetadata granule;
    ASSERT_TRUE(engine.localIndex.index.getGranule(1, granule));
    EXPECT_EQ(granule.dataId, "g1");
    EXPECT_EQ(granule.collectionId, 12u);
    EXPECT_EQ(granule.dataModel, DataModel::LatLon);
    EXPECT_EQ(granule.start, 1000u);
    EXPECT_EQ(granule.stop, 2000u);
    ASSERT_EQ(granule.resolutions.size(), 1u);
    const IDFDescriptor& resolution = granule.resolutions.front();
    EXPECT_EQ(resolution.uri, "mem://g1");
    EXPECT_EQ(resolution.resolution, 250.f);
    EXPECT_EQ(resolution.extraValue, -7);
    ASSERT_EQ(resolution.grid.gcps.size(), 4u);
    EXPECT_EQ(resolution.grid.gcps[3].lat, 42.f); // the wire sends longitude first
    EXPECT_EQ(resolution.grid.gcps[3].lon, 13.f);
    EXPECT_EQ(resolution.grid.gcps[3].i, 1u);
    EXPECT_EQ(resolution.grid.gcps[3].j, 1u);
    // A value whose flag is clear is not kept.
    EXPECT_FALSE(granule.has(GranuleMetadata::Title));
    EXPECT_TRUE(granule.title.empty());
    EXPECT_TRUE(granule.has(GranuleMetadata::LatMin));
    EXPECT_EQ(granule.latMin, -30.f);
    EXPECT_TRUE(granule.has(GranuleMetadata::Institution));

    // Peer text reaches the log escaped.
    EXPECT_TRUE(log.contains("IDF descriptor: mem://g1 250 -7 2 3", "debug"));
    // A match requires a line from source "APIIn" that holds the escaped text and no raw ESC byte.
    bool escaped = false;
    for (const auto& line : log.lines())
        escaped |= line.source == "APIIn" && line.message.find("\\x1b[31mlab") != std::string::npos &&
                   line.message.find('\x1b') == std::string::npos;
    EXPECT_TRUE(escaped);
}

TEST_F(LocalDataCommands, AnUnknownDataTypeStoresBytesOrKeepsTheFieldsType)
{
    GranulePush sent;
    // Type 9 is unknown: 6 bytes are stored as bytes, 1 per channel, 2·3·1·1 = 6, and the reported
    // type becomes 0.
    sent.fields[0].dataType = 9;
    sent.fields[0].bytes = 6;
    ASSERT_TRUE(addGranule(sent));
    BucketInfo info;
    ImageHandle image = stored("mem://g1", "sst", info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, 0u);
    EXPECT_EQ(image->bytesPerChannel, 1u);
    EXPECT_EQ(image->byteSize(), 6u);

    // A float field sent again with an unknown type stays a float field.
    sent.fields[0].dataType = 4;
    sent.fields[0].bytes = 24;
    ASSERT_TRUE(addGranule(sent));
    // Unknown type 200 on a field already stored as floats keeps type 4; first byte 100 shows the
    // new values replaced the old.
    sent.fields[0].dataType = 200;
    sent.fields[0].seed = 100;
    ASSERT_TRUE(addGranule(sent));
    image = stored("mem://g1", "sst", info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(info.dataType, 4u);
    EXPECT_EQ(image->byteSize(), 24u);
    EXPECT_EQ(image->data()[0], 100);
}

TEST_F(LocalDataCommands, PushesToOneUriShareItsStorageAndTheLastValuesWin)
{
    // Two granules with different data ids push to one URI; field a is overwritten by the second
    // push's seed 50, b is added, and both granules are indexed.
    GranulePush first;
    first.resolutions[0].uri = "mem://shared";
    first.fields = {PushedField{"a"}};
    ASSERT_TRUE(addGranule(first));

    GranulePush second = first;
    second.dataId = "g2";
    second.fields = {PushedField{"a"}, PushedField{"b"}};
    second.fields[0].seed = 50;
    ASSERT_TRUE(addGranule(second));

    BucketInfo info;
    ImageHandle a = stored("mem://shared", "a", info);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data()[0], 50);
    EXPECT_NE(stored("mem://shared", "b", info), nullptr);
    EXPECT_EQ(engine.localIndex.index.size(), 2u);
}

TEST_F(LocalDataCommands, AUriPushedFourTimesIsHeldOnce)
{
    GranulePush push;
    push.fields[0].width = 512;
    push.fields[0].height = 256;
    // 512·256·4 = 524288 bytes per push; after four pushes the store holds exactly one such field.
    push.fields[0].bytes = 512 * 256 * 4;
    ImageHandle read;
    for (int time = 0; time < 4; ++time) {
        push.fields[0].seed = static_cast<uint8_t>(time);
        ASSERT_TRUE(addGranule(push)) << time;
        BucketInfo info;
        if (time == 0)
            read = stored("mem://g1", "sst", info);
    }
    EXPECT_EQ(services.store.heldBytes(), 512u * 256 * 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data()[0], 0) << "a reader of the first push keeps it";
}

TEST_F(LocalDataCommands, AMalformedPushStoresNothing)
{
    struct Case {
        const char* what;
        GranulePush sent;
    };
    std::vector<Case> cases;
    // Each case starts from the valid default push and applies one change.
    auto with = [&cases](const char* what, auto change) {
        GranulePush sent;
        change(sent);
        cases.push_back({what, sent});
    };
    with("too few points", [](GranulePush& s) { s.resolutions[0].gcps = 3; });
    with("too many points", [](GranulePush& s) { s.resolutions[0].gcps = 5; });
    with("grid wider than 16 bits", [](GranulePush& s) {
        s.resolutions[0].nx = 65536 * 2; // keeps 0 of it on 16 bits
        s.resolutions[0].ny = 0;
        s.resolutions[0].gcps = 0;
    });
    with("one offset for two channels", [](GranulePush& s) {
        s.fields[0].channels = 2;
        s.fields[0].scaleFactors = s.fields[0].fillValues = 2;
        s.fields[0].bytes = 48;
    });
    with("no scale factor", [](GranulePush& s) { s.fields[0].scaleFactors = 0; });
    with("no fill value", [](GranulePush& s) { s.fields[0].fillValues = 0; });
    with("data one byte short", [](GranulePush& s) { s.fields[0].bytes = 23; });
    with("zero width", [](GranulePush& s) { s.fields[0].width = 0; });
    with("zero height", [](GranulePush& s) { s.fields[0].height = 0; });
    with("zero channels", [](GranulePush& s) { s.fields[0].channels = 0; });
    // 65538 truncated to 16 bits would be 2, a plausible width.
    with("width beyond 16 bits", [](GranulePush& s) { s.fields[0].width = 65536 + 2; });
    // The announced size is 65535·65535·255·4 = 4380732949500 bytes, the figure the log expects,
    // so the product does not wrap before being compared with the 24 bytes sent.
    with("huge sizes, little data", [](GranulePush& s) {
        s.fields[0].width = 65535;
        s.fields[0].height = 65535;
        s.fields[0].channels = 255;
        s.fields[0].offsets = s.fields[0].scaleFactors = s.fields[0].fillValues = 255;
    });
    with("fewer buckets than fields", [](GranulePush& s) {
        s.fields.push_back(PushedField{"other"});
        // Two field names with one bucket.
        s.buckets = 1;
    });
    with("second field bad", [](GranulePush& s) {
        s.fields.push_back(PushedField{"other"});
        s.fields[1].bytes = 2;
    });
    // The flag announces a title but none is written.
    with("announced title missing", [](GranulePush& s) { s.hasTitle = true; });
    // With no resolution there is no URI, which yields the "No URI provided" error checked below.
    with("no resolution", [](GranulePush& s) { s.resolutions.clear(); });

    for (const Case& c : cases) {
        EXPECT_FALSE(addGranule(c.sent)) << c.what;
        EXPECT_FALSE(services.store.hasData("mem://g1", "sst")) << c.what;
        EXPECT_FALSE(services.store.hasData("mem://g1", "other")) << c.what;
        EXPECT_EQ(engine.localIndex.index.size(), 0u) << c.what;
    }
    EXPECT_TRUE(log.contains("No URI provided in the metadata of the granule to add", "error"));
    // 3 points against the 2x2 = 4 the grid needs.
    EXPECT_TRUE(log.contains("Granule refused: resolution 0 has 3 ground control points for a 2x2 grid", "error"));
    EXPECT_TRUE(log.contains("Granule g1 refused: field sst holds 23 bytes of the 24 its size announces", "error"));
    EXPECT_TRUE(
        log.contains("Granule g1 refused: field sst holds 24 bytes of the 4380732949500 its size announces", "error"));
}

TEST_F(LocalDataCommands, AGranuleTheIndexRefusesLeavesNoValues)
{
    // Granule id 5 taken first; the clash below has another data id and URI.
    GranulePush first;
    first.granuleId = 5;
    ASSERT_TRUE(addGranule(first));

    GranulePush clash; // another granule claiming the same id
    clash.dataId = "g2";
    clash.granuleId = 5;
    clash.resolutions[0].uri = "mem://g2";
    EXPECT_FALSE(addGranule(clash));
    // The index refusal leaves no values under the clashing URI.
    EXPECT_FALSE(services.store.hasData("mem://g2", "sst"));
    EXPECT_EQ(engine.localIndex.index.size(), 1u);
}

TEST_F(LocalDataCommands, ANewGranuleIsAnnouncedOnceItsValuesAreStored)
{
    std::vector<std::pair<uint64_t, uint32_t>> announced;
    bool valuesThere = false;
    // The callback checks the store at the moment of announcement, proving values are stored
    // before the granule is announced.
    engine.localIndex.index.onGranuleAdded = [&](uint64_t id, uint32_t collection) {
        announced.emplace_back(id, collection);
        valuesThere = services.store.hasData("mem://g1", "sst");
    };
    ASSERT_TRUE(addGranule({}));
    ASSERT_EQ(announced.size(), 1u);
    // Default push: granule id 1 in collection 12.
    EXPECT_EQ(announced[0], (std::pair<uint64_t, uint32_t>{1, 12}));
    EXPECT_TRUE(valuesThere);

    // A second resolution of a known granule is no new granule.
    GranulePush coarser;
    coarser.resolutions[0].uri = "mem://g1-coarse";
    ASSERT_TRUE(addGranule(coarser));
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_TRUE(services.store.hasData("mem://g1-coarse", "sst"));
    // The callback is the engine's again.
    ASSERT_TRUE(engine.localIndex.index.onGranuleAdded);
}

TEST_F(LocalDataCommands, APushThatRunsOutOfMemoryGivesTheAnnouncementBack)
{
    struct Announce {
        int* calls;
        void operator()(uint64_t, uint32_t) const { ++*calls; }
    };
    int calls = 0;
    engine.localIndex.index.onGranuleAdded = Announce{&calls};
    // Every allocation of the push fails in turn, the index's included,
    // until one push makes fewer allocations than the failure waits for.
    long thrown = 0;
    // Each attempt uses a fresh data id and URI so it never clashes with a push that succeeded
    // earlier; the loop ends at the first attempt in which no allocation failed.
    for (long after = 0;; ++after) {
        GranulePush push;
        push.dataId = "g" + std::to_string(after);
        push.resolutions[0].uri = "mem://" + push.dataId;
        // The payload is built before the failing scope, so the builder's own allocations are not
        // counted.
        const API::AddGranule* payload = buildGranule(push);
        bool ok = false;
        bool failed = false;
        try {
            FaultTest::FailingAllocation failing(after);
            grunt.addGranule(payload, ok);
            // A failure the grunt caught itself is still seen through allocationFailed, while one
            // that escaped lands in the catch below and is counted in thrown.
            failed = FaultTest::allocationFailed();
        } catch (const std::bad_alloc&) {
            ++thrown;
            failed = true;
        }
        // After every attempt, failed or not, the announcement callback must still be the test's
        // Announce, neither cleared nor replaced.
        ASSERT_NE(engine.localIndex.index.onGranuleAdded.target<Announce>(), nullptr) << after;
        if (!failed) {
            EXPECT_TRUE(ok);
            break;
        }
    }
    EXPECT_GT(thrown, 0);
    EXPECT_GE(calls, 1); // at least the push that went through
}

} // namespace
