#pragma once

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Vorlanex {

class BlockPool;

// A rectangle of pixels, row after row, each pixel's channels adjacent, in a
// block of heap memory the image owns.
class Image {
public:
    enum DataType : uint32_t { None = 0, UInt8 = 1, Float32 = 4 };

    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Holds width x height pixels of channels x bytesPerChannel bytes, copied
    // from src or zero-filled. Keeps the block when the sizes are unchanged. A
    // zero size is refused and the image keeps what it had. The caller sets
    // dataType and filled afterwards.
    void allocate(unsigned width, unsigned height, unsigned channels, unsigned bytesPerChannel, const void* src);

    // Copies a size.x by size.y rectangle from srcPos here to dstPos in dstImage.
    // Both rectangles must lie inside their images.
    void copyTo(const glm::ivec2& srcPos, const Image& dstImage, const glm::ivec2& dstPos,
                const glm::ivec2& size) const;

    // Later blocks come from pool and go back there rather than to the
    // allocator: for the buffers that every load makes again. The block held
    // now goes back where it came from.
    void drawBlocksFrom(std::shared_ptr<BlockPool> pool) { _pool = std::move(pool); }

    // Makes dst a size.x by size.y image of this kind holding the rectangle at pos.
    void extract(const glm::ivec2& pos, const glm::ivec2& size, Image& dst) const;

    size_t pixelMemSize() const { return size_t{channels} * bytesPerChannel; }
    size_t byteSize() const { return size_t{width} * height * pixelMemSize(); }
    // The bytes of the block held, which a pooled block may make more than byteSize.
    size_t blockSize() const { return _blockSize; }

    uint8_t* data() { return _rawData; }
    const uint8_t* data() const { return _rawData; }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t bytesPerChannel = 0;
    uint32_t dataType = None;
    bool filled = false;

private:
    void release();

    uint8_t* _rawData = nullptr;
    size_t _blockSize = 0;                   // at least byteSize()
    std::shared_ptr<BlockPool> _pool;        // where new blocks come from; null: malloc
    std::shared_ptr<BlockPool> _blockOwner;  // where the block held goes back; null: free
};

} // namespace Vorlanex
