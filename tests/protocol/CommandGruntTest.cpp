/*
 * Tests how `CommandGrunt::execute` handles opcodes that have no command. Each such request
 * returns null, sets `ok` to false and `size` to 0, and writes nothing to the builder. The log
 * holds only the three dispatch lines per request, all from "Command grunt".
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"

#include "WireRequests.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Vorlanex;
using namespace FramingTest;

TEST(CommandGruntTest, OpcodesWithoutCommandFailWithoutReply)
{
    Engine engine;
    CommandGrunt grunt(&engine);
    TestSupport::LogCapture log;
    // There are fourteen opcodes here, matching the counts of 14 checked below.
    for (unsigned opcode : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 12u, 13u, 17u, 18u, 41u, 255u}) {
        flatbuffers::FlatBufferBuilder request;
        std::vector<uint8_t> message = command(request, static_cast<API::OpCode>(opcode));
        flatbuffers::FlatBufferBuilder builder(1024);
        // `size` and `ok` start at values that differ from the expected ones, so the test can see
        // `execute` overwrite them.
        uint64_t size = 99;
        bool ok = true;
        EXPECT_EQ(grunt.execute(builder, message.data(), size, ok), nullptr) << opcode;
        EXPECT_FALSE(ok) << opcode;
        EXPECT_EQ(size, 0u) << opcode;
        // A builder size of zero shows that no reply was started.
        EXPECT_EQ(builder.GetSize(), 0u) << opcode;
    }
    EXPECT_EQ(log.count("Execute:getting command"), 14u);
    EXPECT_EQ(log.count("Execute:command ok"), 14u);
    EXPECT_EQ(log.count("Execute:opcode ok"), 14u);
    // The three dispatch lines are all: no command ran, no result was built.
    EXPECT_EQ(log.lines().size(), 3u * 14u);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.source, "Command grunt") << line.message;
}

TEST(CommandGruntTest, CommandWithoutOpcodeIsOpcodeZeroAndFails)
{
    // A Command table with no field at all.
    flatbuffers::FlatBufferBuilder request;
    // An empty `Command` table has no opcode field, so `opcode()` reads the default value,
    // `Invalid`.
    request.Finish(flatbuffers::Offset<API::Command>(request.EndTable(request.StartTable())));
    std::vector<uint8_t> message = bytesOf(request);
    ASSERT_EQ(flatbuffers::GetRoot<API::Command>(message.data())->opcode(), API::OpCode::Invalid);

    Engine engine;
    CommandGrunt grunt(&engine);
    flatbuffers::FlatBufferBuilder builder(1024);
    // `size` starts at 1 so the test can see it reset to 0.
    uint64_t size = 1;
    bool ok = true;
    EXPECT_EQ(grunt.execute(builder, message.data(), size, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(size, 0u);
}
