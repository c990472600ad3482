#include "protocol/RequestVerifier.h"

#include "AliasedRequests.h"
#include "WireRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Vorlanex;
using namespace FramingTest;

namespace {

bool verify(const std::vector<uint8_t>& message)
{
    return RequestVerifier::verify(message.data(), message.size());
}

// A SetTimespan without its required label (the generated builder would
// refuse to finish it).
flatbuffers::Offset<void> timespanWithoutLabel(flatbuffers::FlatBufferBuilder& builder)
{
    return flatbuffers::Offset<void>(builder.EndTable(builder.StartTable()));
}

// An AddCollection whose collection has an id, a label and a tag; the
// label is made first, so it ends the buffer: every cut of the buffer loses
// part of what the request needs.
std::vector<uint8_t> addCollection()
{
    flatbuffers::FlatBufferBuilder builder;
    auto label = builder.CreateString("abc");
    auto tag = API::CreateTagDirect(builder, "kind", "model");
    auto tags = builder.CreateVector(std::vector{tag});
    API::RenderableId id(false, API::CollectionId(1, 7), 0, 0);
    auto collection = API::CreateCollection(builder, &id, false, true, false, false, label, tags);
    auto payload = API::CreateAddCollection(builder, collection).Union();
    return command(builder, API::OpCode::AddCollection, payload, API::Payload::AddCollection);
}

} // namespace

TEST(RequestVerifierTest, PayloadIsCheckedAsTheTableOfItsOpcode)
{
    struct Case {
        std::string name;
        std::vector<uint8_t> message;
        bool valid;
    };
    std::vector<Case> cases;
    cases.push_back({"GetCurrentDatetime without payload", command(API::OpCode::GetCurrentDatetime), true});
    cases.push_back({"SetCurrentDatetime without payload", command(API::OpCode::SetCurrentDatetime), false});
    cases.push_back({"SetCurrentDatetime with its payload", setCurrentDatetime(1700000000), true});
    cases.push_back({"AddCollection with its payload", addCollection(), true});
    {
        // The tag names another table: the opcode decides.
        flatbuffers::FlatBufferBuilder builder;
        auto payload = API::CreateSetCurrentDatetime(builder, 5).Union();
        cases.push_back({"tag of another table",
                         command(builder, API::OpCode::SetCurrentDatetime, payload, API::Payload::SetTimespan), true});
    }
    {
        // A SetCurrentDatetime read as a SetTimespan: its datetime is no string offset.
        flatbuffers::FlatBufferBuilder builder;
        auto payload = API::CreateSetCurrentDatetime(builder, 0x7fff0000).Union();
        cases.push_back({"payload of the wrong table",
                         command(builder, API::OpCode::SetTimespan, payload, API::Payload::SetTimespan), false});
    }
    {
        // Without a tag, the generated verifier would not look at the payload at all.
        flatbuffers::FlatBufferBuilder builder;
        auto payload = timespanWithoutLabel(builder);
        cases.push_back({"untagged payload missing a required field",
                         command(builder, API::OpCode::SetTimespan, payload, API::Payload::NONE), false});
    }
    {
        flatbuffers::FlatBufferBuilder builder;
        auto payload = timespanWithoutLabel(builder);
        cases.push_back({"payload ignored by an opcode without payload",
                         command(builder, API::OpCode::GetTimespan, payload, API::Payload::SetTimespan), true});
    }
    {
        // The required label of the collection inside the payload.
        flatbuffers::FlatBufferBuilder builder;
        auto start = builder.StartTable();
        auto collection = flatbuffers::Offset<API::Collection>(builder.EndTable(start));
        auto payload = API::CreateAddCollection(builder, collection).Union();
        cases.push_back({"nested required field missing",
                         command(builder, API::OpCode::AddCollection, payload, API::Payload::AddCollection), false});
    }

    for (const Case& check : cases)
        EXPECT_EQ(verify(check.message), check.valid) << check.name;
}

TEST(RequestVerifierTest, BrokenBuffersFail)
{
    EXPECT_FALSE(RequestVerifier::verify(nullptr, 0));
    std::vector<uint8_t> empty;
    EXPECT_FALSE(verify(empty));

    const std::vector<uint8_t> whole = addCollection();
    ASSERT_TRUE(verify(whole));
    for (size_t size = 0; size < whole.size(); ++size) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(verify(cut)) << "cut at " << size << " of " << whole.size();
    }

    std::vector<uint8_t> rootOutside = whole;
    const uint32_t far = static_cast<uint32_t>(whole.size()) + 64;
    std::memcpy(rootOutside.data(), &far, sizeof far);
    EXPECT_FALSE(verify(rootOutside));

    // The payload's offset, found through the Command's vtable, pointed past the end.
    std::vector<uint8_t> payloadOutside = setCurrentDatetime(7);
    auto* table = reinterpret_cast<flatbuffers::Table*>(payloadOutside.data() +
                                                        flatbuffers::ReadScalar<uint32_t>(payloadOutside.data()));
    uint8_t* field = table->GetAddressOf(API::Command::VT_PAYLOAD);
    ASSERT_NE(field, nullptr);
    flatbuffers::WriteScalar<uint32_t>(field, 0x10000);
    EXPECT_FALSE(verify(payloadOutside));

    // Random bytes with a plausible size.
    std::vector<uint8_t> garbage(64);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_FALSE(verify(garbage));

    // A message that does not start at an aligned address is never read.
    std::vector<uint8_t> shifted(whole.size() + 1);
    std::memcpy(shifted.data() + 1, whole.data(), whole.size());
    EXPECT_FALSE(RequestVerifier::verify(shifted.data() + 1, whole.size()));
}

TEST(RequestVerifierTest, RequestsThatReadAsFarMoreThanTheyHoldAreRefused)
{
    using namespace AliasedRequests;
    using Result = RequestVerifier::Result;
    struct Case {
        std::string name;
        std::vector<uint8_t> message;
        Result expected;
    };
    const Case cases[] = {
        // 200 KB read as 1.6 GB of ground control points.
        {"AddGranule: one resolution listed 10000 times", granuleResolutionsAliased(10000, 10000), Result::overBudget},
        {"AddGranule: one grid under 4000 resolutions", granuleGridsAliased(4000, 10000), Result::overBudget},
        {"AddGranule: one point vector under 4000 grids", granulePointsAliased(4000, 10000), Result::overBudget},
        {"AddGranule: one 1 MB bucket for 100 fields", granuleBucketsAliased(100, 1 << 20), Result::overBudget},
        // 440 KB read as 10^9 field names.
        {"AddCollection: a variable of 100000 aliased names listed 10000 times",
         collectionVariablesAliased(10000, 100000), Result::overBudget},
        {"AddCollection: one variable listed 2000 times", collectionVariablesAliased(2000, 1000), Result::overBudget},
        {"AddCollection: one 10 KB tag listed 5000 times", collectionTagsAliased(5000, 10000), Result::overBudget},
        {"AddVariable: one 1 KB field name listed 20000 times", variableFieldsAliased(20000, 1000),
         Result::overBudget},
        // What builders share by themselves stays well within the budget.
        {"AddCollection: 20000 variables sharing their field names", collectionSharingItsNames(20000), Result::valid},
        {"AddCollection: a few aliases of a small variable", collectionVariablesAliased(50, 20), Result::valid},
        {"AddGranule: two resolutions on one grid", granuleGridsAliased(2, 1000), Result::valid},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(RequestVerifier::check(row.message.data(), row.message.size()), row.expected)
            << row.name << " (" << row.message.size() << " bytes)";
    }
}
