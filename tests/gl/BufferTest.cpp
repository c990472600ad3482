/*
 * Exercises OGL::Buffer against the live GL context that GLFixture provides. It covers allocation,
 * ranged updates and their overflow checks, and the fallbacks for unknown usage and access values.
 * It also covers allocation and upload from a record, copies between buffers of different kinds,
 * and the byte count kept by MemoryManager. Buffers come from the fixture's context and go into
 * its owned list. contents reads bytes back by binding and mapping the buffer. parameter queries
 * GL directly through GL_COPY_READ_BUFFER, a target separate from the buffer's own kind, and
 * resets that target to 0 afterwards.
 */
#include "GLFixture.h"

#include "gl/Buffer.h"
#include "gl/MemoryManager.h"
#include "support/LogCapture.h"

#include <array>
#include <cstring>

using namespace Vorlanex;

namespace {

class BufferTest : public GLTestSupport::GLFixture {
protected:
    OGL::Buffer* make(OGL::BufferKind kind)
    {
        OGL::Buffer* buffer = context->createBuffer(kind);
        // Goes into the fixture's owned list, so tests never delete these buffers themselves.
        owned.emplace_back(buffer);
        return buffer;
    }

    std::vector<uint8_t> contents(OGL::Buffer* buffer)
    {
        // Sized from buffer->size, so the memcpy below copies exactly the allocated bytes.
        std::vector<uint8_t> bytes(buffer->size);
        // map acts on the bound buffer, so bind comes first. The unmap result is checked as well.
        buffer->bind();
        const void* mapped = buffer->map(OGL::BufferAccess::ReadOnly);
        EXPECT_NE(mapped, nullptr);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, bytes.size());
        EXPECT_TRUE(buffer->unmap());
        buffer->unbind();
        return bytes;
    }

    GLint parameter(OGL::Buffer* buffer, GLenum name)
    {
        GLint value = 0;
        // Uses the copy-read target, so the query does not depend on which target the buffer's
        // kind binds to.
        glBindBuffer(GL_COPY_READ_BUFFER, buffer->handle);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, name, &value);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return value;
    }
};

const std::vector<uint8_t> kEight{1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

TEST_F(BufferTest, AllocateCreatesTheNameAndHoldsTheBytes)
{
    OGL::Buffer* buffer = make(OGL::BufferKind::VertexData);
    buffer->allocate(8, kEight.data(), OGL::BufferUsage::DynamicDraw);
    // createBuffer alone leaves no GL name; allocate is what makes one.
    EXPECT_NE(buffer->handle, 0u);
    EXPECT_EQ(buffer->size, 8u);
    EXPECT_EQ(contents(buffer), kEight);
    EXPECT_EQ(parameter(buffer, GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
}

TEST_F(BufferTest, UpdateWritesInsideAndRefusesAWritePastTheEnd)
{
    OGL::Buffer* buffer = make(OGL::BufferKind::VertexData);
    buffer->allocate(8, kEight.data(), OGL::BufferUsage::StaticDraw);
    TestSupport::LogCapture log;
    const uint8_t two[2] = {90, 91};
    // Offset 6 plus 2 bytes ends exactly at size 8, so this write is accepted and the last two
    // bytes become 90 and 91.
    buffer->update(6, 2, two);
    // 1 + 8 = 9 runs past the 8-byte store, so this write is refused and logged.
    buffer->update(1, 8, kEight.data());
    buffer->update(0xFFFFFFFFu, 2, two); // would wrap around in 32 bits
    // Two refusals are expected: the write ending at 9 and the wrapping offset above.
    EXPECT_EQ(log.count("Copy canceled, write operation will cause a buffer overflow"), 2u);
    EXPECT_TRUE(log.contains("Copy canceled, write operation will cause a buffer overflow", "warn"));
    EXPECT_EQ(contents(buffer), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 90, 91}));
    buffer->update(0, 8, kEight.data());
    EXPECT_EQ(contents(buffer), kEight);
}

TEST_F(BufferTest, BadUsageAndAccessValuesFallBack)
{
    OGL::Buffer* buffer = make(OGL::BufferKind::VertexData);
    TestSupport::LogCapture log;
    // 9 is outside BufferUsage. An error is expected, and the buffer still gets a store, with
    // GL_STATIC_READ as the fallback usage.
    buffer->allocate(8, kEight.data(), static_cast<OGL::BufferUsage>(9));
    EXPECT_TRUE(log.contains("Provided BufferUsage enum value not supported", "error"));
    EXPECT_EQ(parameter(buffer, GL_BUFFER_USAGE), GL_STATIC_READ);

    buffer->bind();
    // 3 is outside BufferAccess. Mapping still succeeds, falling back to read-only access.
    EXPECT_NE(buffer->map(static_cast<OGL::BufferAccess>(3)), nullptr);
    EXPECT_TRUE(log.contains("Provided BufferAccess enum value not supported", "error"));
    EXPECT_EQ(parameter(buffer, GL_BUFFER_ACCESS), GL_READ_ONLY);
    buffer->bind();
    buffer->unmap();
}

TEST_F(BufferTest, AllocateFromAndUploadFollowTheRecord)
{
    OGL::Buffer* buffer = make(OGL::BufferKind::Indices);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // A record of 3 items of 2 unsigned shorts gives 3 × 2 × 2 = 12 bytes, with static draw as the
    // default usage.
    buffer->allocateFrom({3, 2, OGL::ComponentType::UnsignedShort, indices});
    EXPECT_EQ(buffer->size, 12u);
    EXPECT_EQ(parameter(buffer, GL_BUFFER_USAGE), GL_STATIC_DRAW);
    const uint16_t reversed[6] = {3, 1, 2, 2, 1, 0};
    // upload takes only the data pointer and reuses the size that allocateFrom recorded.
    buffer->upload(reversed);
    std::vector<uint8_t> bytes = contents(buffer);
    EXPECT_EQ(std::memcmp(bytes.data(), reversed, 12), 0);
}

TEST_F(BufferTest, CopyToCopiesARangeBetweenAnyKinds)
{
    const std::vector<std::pair<OGL::BufferKind, OGL::BufferKind>> kinds{
        {OGL::BufferKind::CopySource, OGL::BufferKind::CopyDestination},
        {OGL::BufferKind::VertexData, OGL::BufferKind::VertexData}};
    // The same copy is expected between copy-source/destination buffers and between two
    // vertex-data buffers, so copyTo must not depend on the kinds.
    for (const auto& [from, to] : kinds) {
        OGL::Buffer* source = make(from);
        OGL::Buffer* destination = make(to);
        source->allocate(8, kEight.data(), OGL::BufferUsage::StaticCopy);
        destination->allocate(8, nullptr, OGL::BufferUsage::StaticDraw);
        // Zeroes the destination, because allocating from nullptr leaves the store's contents
        // undefined in GL.
        destination->update(0, 8, std::vector<uint8_t>(8, 0).data());
        // Copies 3 bytes from source offset 2 to destination offset 4. Source bytes 3, 4 and 5
        // land at destination positions 4 to 6.
        source->copyTo(destination, 2, 4, 3);
        EXPECT_EQ(contents(destination), (std::vector<uint8_t>{0, 0, 0, 0, 3, 4, 5, 0}));
    }
}

TEST_F(BufferTest, BytesAreAccountedAndReleasedOnce)
{
    MemoryManager& memory = MemoryManager::instance();
    const uint64_t before = memory.bufferBytes;
    OGL::Buffer* buffer = make(OGL::BufferKind::VertexData);
    buffer->allocate(100, nullptr, OGL::BufferUsage::StaticDraw);
    EXPECT_EQ(memory.bufferBytes, before + 100);
    // Reallocating replaces the old count rather than adding to it: 100 bytes, then 40, leaves
    // before + 40.
    buffer->allocate(40, nullptr, OGL::BufferUsage::StaticDraw);
    EXPECT_EQ(memory.bufferBytes, before + 40);

    GLuint name = buffer->handle;
    TestSupport::LogCapture log;
    buffer->destroy();
    // A second destroy must do nothing. There is no log line and no second subtraction from
    // bufferBytes.
    buffer->destroy();
    EXPECT_EQ(buffer->handle, 0u);
    EXPECT_EQ(buffer->size, 0u);
    EXPECT_EQ(memory.bufferBytes, before);
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(BufferTest, DeletingAHeldBufferReleasesItSilently)
{
    const uint64_t before = MemoryManager::instance().bufferBytes;
    // Deliberately kept out of owned, because it is deleted directly below.
    OGL::Buffer* buffer = context->createBuffer(OGL::BufferKind::VertexData);
    buffer->allocate(16, nullptr, OGL::BufferUsage::StaticDraw);
    GLuint name = buffer->handle;
    testing::internal::CaptureStdout();
    // Deleting without calling destroy must still free the GL name and the bytes, and print
    // nothing to stdout.
    delete buffer;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(MemoryManager::instance().bufferBytes, before);
}
