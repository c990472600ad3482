/*
 * Checks that picking ids turn into colours and that reading one pixel of the picking buffer names
 * the entity painted there. The fixture makes a 32x32 PickingTarget and clears it black. Entities
 * are registered through its ids, and rectangles are painted in their picking colours with
 * scissored clears. A pick is a request() followed by polling ids.resolve until the read-back
 * arrives.
 */
#include "GLFixture.h"
#include "SceneFakes.h"

#include "gl/FrameBuffer.h"
#include "globe/PickingTarget.h"

#include <chrono>
#include <memory>
#include <thread>

using SceneFakes::Entity;

namespace {

class PickingTest : public GLTestSupport::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Clearing to black first means every unpainted pixel reads back as colour zero, which the
        // background cases expect to name no object.
        target = std::make_unique<PickingTarget>(context.get(), 32, 32);
        paint(0, 0, 32, 32, glm::vec3(0.f));
    }

    void TearDown() override
    {
        target.reset();
        GLFixture::TearDown();
    }

    std::unique_ptr<Entity> pickable(uint64_t granule)
    {
        auto entity = std::make_unique<Entity>(Vorlanex::RenderableId(true, 1, 1, 1, granule, 0), 17);
        // assign sets the entity's pickingId and pickingColor and records the raw pointer in the
        // target's registry, while the returned unique_ptr keeps ownership.
        target->ids.assign(entity.get());
        return entity;
    }

    // Fills a rectangle of the picking buffer with a colour, as the picking pass
    // draws an object.
    void paint(int x, int y, int width, int height, const glm::vec3& colour)
    {
        target->frameBuffer->bind();
        // The viewport is always the full 32x32 buffer, so it does not follow a later resize.
        int viewport[4] = {0, 0, 32, 32};
        context->setViewport(viewport);
        glEnable(GL_SCISSOR_TEST);
        // Without the scissor the clear would fill the whole buffer; GL counts the rectangle's x
        // and y from the lower-left corner.
        glScissor(x, y, width, height);
        const float rgba[4] = {colour.r, colour.g, colour.b, 1.f};
        context->setClearColor(rgba);
        context->clear(OGL::Context::ClearColor);
        glDisable(GL_SCISSOR_TEST);
        target->frameBuffer->unbind();
    }

    // Polls as a frame does, until the read-back has arrived; the deadline
    // only guards against a hang.
    bool resolve(Pickable*& out)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (target->ids.resolve(*target, out))
                return true;
            // Sleeping between polls lets the asynchronous read-back finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    Pickable* pickAt(int x, int y)
    {
        target->request(x, y);
        // Seeded with a non-null value, so a pick expected to be null passes only if resolve
        // really writes null into it.
        Pickable* out = reinterpret_cast<Pickable*>(1);
        // EXPECT rather than ASSERT: on a timeout the sentinel is returned and the caller's
        // comparison fails as well.
        EXPECT_TRUE(resolve(out));
        return out;
    }

    std::unique_ptr<PickingTarget> target;
};

} // namespace

TEST(PickingIds, TheIdIsItsColourLowByteFirst)
{
    struct Case {
        int32_t id;
        glm::vec3 colour;
    };
    // The id splits into bytes with the lowest in red, each byte divided by 255: 1 gives red
    // 1/255, 256 gives green 1/255 and 65536 gives blue 1/255.
    for (const Case& c : {Case{1, {1.f / 255, 0.f, 0.f}}, Case{256, {0.f, 1.f / 255, 0.f}},
                          Case{65536, {0.f, 0.f, 1.f / 255}}}) {
        PickingIds ids;
        // Setting nextId directly makes assign hand out exactly that id, after which nextId moves
        // one higher.
        ids.nextId = c.id;
        Entity entity(Vorlanex::RenderableId(), 17);
        ids.assign(&entity);
        EXPECT_EQ(entity.pickingId, static_cast<uint32_t>(c.id));
        EXPECT_EQ(entity.pickingColor, c.colour) << c.id;
        EXPECT_EQ(ids.nextId, c.id + 1);
    }
}

TEST_F(PickingTest, AReadBackNamesTheObjectUnderThePixelOrNoneOnTheBackground)
{
    auto first = pickable(1);
    auto second = pickable(2);
    // first covers the left half of the buffer (x 0 to 15, full height); second covers the 4x4
    // square from 20,20 to 23,23.
    paint(0, 0, 16, 32, first->pickingColor);
    paint(20, 20, 4, 4, second->pickingColor);

    Pickable* out = nullptr;
    // Without a pending request, resolve answers false and leaves no result.
    EXPECT_FALSE(target->ids.resolve(*target, out)) << "nothing was requested";
    EXPECT_EQ(pickAt(3, 30), first.get());
    EXPECT_EQ(pickAt(21, 23), second.get());
    // 30,5 lies outside both rectangles, on the black background.
    EXPECT_EQ(pickAt(30, 5), nullptr);
    EXPECT_FALSE(target->pending);
}

TEST_F(PickingTest, ADestroyedObjectIsNeverPicked)
{
    auto gone = pickable(1);
    paint(0, 0, 32, 32, gone->pickingColor);
    // The picking colour stays in the buffer, but once the entity is destroyed its id no longer
    // resolves to it.
    gone.reset();
    EXPECT_EQ(pickAt(10, 10), nullptr);
}

TEST_F(PickingTest, RequestsWhileOneIsInFlightAreNotRead)
{
    auto first = pickable(1);
    auto second = pickable(2);
    auto third = pickable(3);
    paint(0, 0, 8, 8, first->pickingColor);
    paint(10, 10, 8, 8, second->pickingColor);
    paint(20, 20, 8, 8, third->pickingColor);

    // Only the first request is read; the two made while it is still in flight are dropped, and
    // the final pick shows that requests work again afterwards.
    target->request(1, 1);
    target->request(11, 11);
    target->request(21, 21);
    Pickable* out = nullptr;
    ASSERT_TRUE(resolve(out));
    EXPECT_EQ(out, first.get());
    EXPECT_EQ(pickAt(21, 21), third.get());
}

TEST_F(PickingTest, PixelsOutsideTheBufferAreBackgroundAndResizeFollowsTheViewport)
{
    auto everywhere = pickable(1);
    paint(0, 0, 32, 32, everywhere->pickingColor);
    // size stays -1,-1 until resize is called, even though the buffer was made at 32x32.
    EXPECT_EQ(target->size, glm::ivec2(-1, -1));
    // Each outside read follows one that left the object's colour in the read-back buffer.
    for (const glm::ivec2& outside : {glm::ivec2(-1, 4), glm::ivec2(32, 0), glm::ivec2(0, 32)}) {
        // The pick inside the buffer first leaves the object's colour in the read-back buffer, so
        // an outside pixel must yield null rather than that stale colour.
        EXPECT_EQ(pickAt(31, 31), everywhere.get());
        EXPECT_EQ(pickAt(outside.x, outside.y), nullptr) << outside.x << "," << outside.y;
    }

    target->resize(64, 48);
    EXPECT_EQ(target->size, glm::ivec2(64, 48));
    // Repainted by hand at the new size, because paint's viewport is fixed at 32x32; 60,40 lies
    // beyond the old buffer.
    target->frameBuffer->bind();
    const float rgba[4] = {everywhere->pickingColor.r, everywhere->pickingColor.g, everywhere->pickingColor.b, 1.f};
    int viewport[4] = {0, 0, 64, 48};
    context->setViewport(viewport);
    context->setClearColor(rgba);
    context->clear(OGL::Context::ClearColor);
    target->frameBuffer->unbind();
    EXPECT_EQ(pickAt(60, 40), everywhere.get());
}
