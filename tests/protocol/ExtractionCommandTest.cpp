/*
 * Tests that the extraction command turns each entry of the engine's extraction map into one entry
 * of an ExtractionListResult reply. The fixture's run clears the reply builder, calls
 * getExtraction, checks the success flag, a non-zero size and that the bytes verify as a whole
 * buffer, and then reads the root back. Each test fills engine.extractions first and then calls
 * run once. fill builds single-channel float images whose values count up from 0, so each sent
 * value can be compared with its own index.
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorlanex;
using namespace Vorlanex::TestSupport;

namespace {

class ExtractionCommand : public ::testing::Test {
protected:
    const API::ExtractionListResult* run()
    {
        // Clearing first means the reply is always a fresh buffer, even when the same builder has
        // already been used.
        reply.Clear();
        uint64_t size = 0;
        bool ok = false;
        const uint8_t* bytes = grunt.getExtraction(reply, size, ok);
        EXPECT_TRUE(ok);
        EXPECT_GT(size, 0u);
        // The verifier only reads inside the size bytes. The checks here are EXPECT, not ASSERT,
        // so a bad buffer is still returned and the test's later checks show what is off.
        flatbuffers::Verifier verifier(bytes, size);
        EXPECT_TRUE(verifier.VerifyBuffer<API::ExtractionListResult>(nullptr));
        return flatbuffers::GetRoot<API::ExtractionListResult>(bytes);
    }

    // A w x h single-channel float image holding 0, 1, 2 ...
    static void fill(Image& image, unsigned width, unsigned height)
    {
        // size_t{width} widens the value before multiplying, so width * height is worked out in
        // size_t and not in unsigned. For example, 4 x 3 gives 12 values, 0 to 11.
        std::vector<float> values(size_t{width} * height);
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = static_cast<float>(k);
        // One channel of sizeof(float) bytes. The third test shows that an image left unfilled
        // goes without values, so filled has to be set here.
        image.allocate(width, height, 1, sizeof(float), values.data());
        image.dataType = Image::Float32;
        image.filled = true;
    }

    LogCapture log;
    Engine engine;
    CommandGrunt grunt{&engine};
    flatbuffers::FlatBufferBuilder reply;
};

TEST_F(ExtractionCommand, NoExtractionGivesAnEmptyList)
{
    // Even an empty map gives a present extractions vector, of length zero.
    const API::ExtractionListResult* result = run();
    ASSERT_NE(result->extractions(), nullptr);
    EXPECT_EQ(result->extractions()->size(), 0u);
    EXPECT_TRUE(log.contains("has engine: true", "debug"));
}

TEST_F(ExtractionCommand, OneExtractionIsSentWhole)
{
    // The key's fields come back through the reply's id: granule level, source 2, collection 3,
    // granule 7 and variable 1. They also appear in the logged "2/3/7:1".
    const RenderableId key(true, 2, 3, 2, 7, 1);
    ExtractionBucket& bucket = engine.extractions[key];
    // 4 x 3 x 1 floats gives the 12 values that both sides of the logged size check report.
    fill(bucket.image, 4, 3);
    bucket.fillValues = {-999.f, 0.5f};
    bucket.shape = {{45.f, 10.f, 1, 2}, {46.f, 11.f, 3, 4}};
    bucket.gcps = {{-20.f, 170.f, 0, 0}};
    bucket.uri = "mem://g7";
    bucket.fields = {"u", "v"};
    bucket.start = 100;
    bucket.stop = 200;

    const API::ExtractionListResult* result = run();
    ASSERT_EQ(result->extractions()->size(), 1u);
    const API::Extraction* extraction = result->extractions()->Get(0);
    ASSERT_NE(extraction->id(), nullptr);
    EXPECT_TRUE(extraction->id()->granuleLevel());
    EXPECT_EQ(extraction->id()->collection().sourceId(), 2u);
    EXPECT_EQ(extraction->id()->collection().collectionId(), 3u);
    EXPECT_EQ(extraction->id()->granuleId(), 7u);
    EXPECT_EQ(extraction->id()->variableId(), 1u);
    // dim0, dim1 and dim2 carry width, height and channels: 4, 3 and 1.
    EXPECT_EQ(extraction->dim0(), 4u);
    EXPECT_EQ(extraction->dim1(), 3u);
    EXPECT_EQ(extraction->dim2(), 1u);
    ASSERT_NE(extraction->values(), nullptr);
    ASSERT_EQ(extraction->values()->size(), 12u);
    for (flatbuffers::uoffset_t k = 0; k < 12; ++k)
        EXPECT_EQ(extraction->values()->Get(k), static_cast<float>(k));
    ASSERT_EQ(extraction->shape()->size(), 2u);
    const API::GCP* point = extraction->shape()->Get(1);
    // The bucket holds each point latitude first ({46, 11, 3, 4}), so 11 reads back as lon and 46
    // as lat.
    EXPECT_EQ(point->lon(), 11.f); // longitude first on the wire
    EXPECT_EQ(point->lat(), 46.f);
    EXPECT_EQ(point->i(), 3);
    EXPECT_EQ(point->j(), 4);
    ASSERT_EQ(extraction->gcps()->size(), 1u);
    EXPECT_EQ(extraction->gcps()->Get(0)->lon(), 170.f);
    // fillValues goes out whole as extraValues.
    EXPECT_EQ(std::vector<float>(extraction->extraValues()->begin(), extraction->extraValues()->end()),
              bucket.fillValues);
    EXPECT_EQ(extraction->uri()->str(), "mem://g7");
    ASSERT_EQ(extraction->fields()->size(), 2u);
    EXPECT_EQ(extraction->fields()->Get(1)->str(), "v");
    EXPECT_EQ(extraction->start(), 100u);
    EXPECT_EQ(extraction->stop(), 200u);

    EXPECT_TRUE(log.contains("extracting layer 2/3/7:1...", "debug"));
    EXPECT_TRUE(log.contains("Data size / type size: 12 =?= Values count: 12"));
    EXPECT_TRUE(log.contains("Valid buffer true [48]"));
    // Each step must match exactly and come from the "APIout" source, which the level-only
    // log.contains calls above do not check.
    for (const char* step : {"meta extract: 4x3x1", "Shape built", "GCPs built", "rId built", "URI built",
                             "Time range: [100, 200]", "Extraction built"}) {
        bool fromApiOut = false;
        for (const auto& line : log.lines())
            fromApiOut |= line.message == step && line.source == "APIout";
        EXPECT_TRUE(fromApiOut) << step;
    }
}

// Four entries, and only the collection-level one, a full 2 x 2 float image, carries its values.
TEST_F(ExtractionCommand, ImagesThatCannotBeReadWholeGoWithoutValues)
{
    // A collection-level entry with a full image.
    fill(engine.extractions[RenderableId(false, 1, 1, 0, 0, 0)].image, 2, 2);
    // Prepared but never sampled.
    engine.extractions[RenderableId(true, 2, 3, 2, 1, 0)].image.allocate(4, 3, 1, 4, nullptr);
    // Bytes, not floats: a third of what 4 x 3 floats take.
    Image& bytes = engine.extractions[RenderableId(true, 2, 3, 2, 2, 0)].image;
    // One byte per channel gives 12 bytes, a third of the 48 that 4 x 3 floats need, so there are
    // no float values to send even though the image is marked filled.
    bytes.allocate(4, 3, 1, 1, nullptr);
    bytes.filled = true;
    // Sizes without a block behind them.
    Image& hollow = engine.extractions[RenderableId(true, 2, 3, 2, 3, 0)].image;
    // Sizes are set by hand without allocate, so 4000 x 3000 x 4 bytes are claimed with no block
    // behind them.
    hollow.width = 4000;
    hollow.height = 3000;
    hollow.channels = 1;
    hollow.bytesPerChannel = 4;
    hollow.filled = true;

    const API::ExtractionListResult* result = run();
    ASSERT_EQ(result->extractions()->size(), 4u);
    for (const API::Extraction* extraction : *result->extractions()) {
        // Only the collection-level entry, granuleLevel false, expects its 4 values. The three
        // granule-level ones expect none.
        const bool collectionLevel = !extraction->id()->granuleLevel();
        EXPECT_EQ(extraction->values()->size(), collectionLevel ? 4u : 0u) << extraction->id()->granuleId();
        // The sizes still tell what was prepared.
        EXPECT_GT(extraction->dim0(), 0u);
    }
}

} // namespace
