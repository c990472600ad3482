/*
 * Owns one pixel buffer, taken from a BlockPool when the image has one and from malloc otherwise,
 * and given back the same way in release. allocate keeps the buffer when the shape is unchanged
 * and otherwise swaps in a new block only once it exists, then copies or zero-fills. copyTo moves
 * rectangles row by row; extract sizes its destination before copying into it.
 */
#include "data/Image.h"

#include "runtime/BlockPool.h"
#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vorlanex {

namespace {

const std::string kSource{"Image"};

// Programming errors that would write outside a block stop the program in
// every build type, not only where assert is compiled in.
void require(bool condition, const char* text)
{
    if (condition)
        return;
    std::fprintf(stderr, "Image: assertion failed: %s\n", text);
    std::abort();
}

} // namespace

Image::~Image()
{
    release();
    width = height = channels = bytesPerChannel = 0;
    dataType = None;
    filled = false;
}

// The owner recorded at allocation decides where the block goes, along with the size the pool
// reported; without an owner the memory came from malloc.
void Image::release()
{
    if (_blockOwner)
        _blockOwner->giveBack({_rawData, _blockSize});
    else
        std::free(_rawData);
    _rawData = nullptr;
    _blockSize = 0;
    _blockOwner.reset();
}

void Image::allocate(unsigned inWidth, unsigned inHeight, unsigned inChannels, unsigned inBytesPerChannel,
                     const void* src)
{
    // Four 32-bit sizes can make more bytes than a size_t counts.
    size_t n = 0;
    // The byte count is computed up front because the copy or fill below uses it even when the
    // buffer is reused.
    bool tooLarge = __builtin_mul_overflow(size_t{inWidth}, size_t{inHeight}, &n) ||
                    __builtin_mul_overflow(n, size_t{inChannels}, &n) ||
                    __builtin_mul_overflow(n, size_t{inBytesPerChannel}, &n);
    float megabytes = static_cast<float>(static_cast<double>(n) / 1024.0 / 1024.0);
    bool sameShape = inWidth == width && inHeight == height && inChannels == channels &&
                     inBytesPerChannel == bytesPerChannel;
    // A same-shape call on an existing buffer skips reallocation and keeps dataType, rewriting
    // only the bytes.
    if (!sameShape || _rawData == nullptr) {
        // A zero dimension logs an error and returns, leaving the previous buffer and shape as
        // they were.
        if (inWidth == 0 || inHeight == 0 || inChannels == 0 || inBytesPerChannel == 0) {
            logMessage(LogLevel::error, kSource, ":allocate :a parameter equal zero.");
            return;
        }
        if (tooLarge) {
            logMessage(LogLevel::error, kSource, "Could not allocate {}x{} pixels of {}x{} bytes: too large", inWidth,
                       inHeight, inChannels, inBytesPerChannel);
            return;
        }
        logMessage(LogLevel::debug, kSource, "allocate with malloc: {} MB", megabytes);
        BlockPool::Block block{nullptr, n};
        if (_pool)
            block = _pool->take(n);
        else
            block.data = static_cast<uint8_t*>(std::malloc(n));
        if (block.data == nullptr) {
            // Keep the previous pixels rather than a block too small for the new sizes.
            logMessage(LogLevel::error, kSource, "Could not allocate {} bytes", static_cast<uint64_t>(n));
            return;
        }
        release();
        _rawData = block.data;
        _blockSize = block.size;
        // The block goes back to the pool it came from even if _pool changes later; a null owner
        // makes release use free.
        _blockOwner = _pool;
        width = inWidth;
        height = inHeight;
        channels = inChannels;
        bytesPerChannel = inBytesPerChannel;
        // After a reallocation the caller sets dataType.
        dataType = None;
    }
    if (src != nullptr) {
        logMessage(LogLevel::debug, kSource, "Copy original data: {} MB", megabytes);
        // src must hold n bytes, e.g. 4 by 2 pixels of 3 one-byte channels copies 24 bytes.
        std::memcpy(_rawData, src, n);
    } else {
        logMessage(LogLevel::debug, kSource, "0-fill data buffer");
        std::memset(_rawData, 0, n);
    }
}

void Image::copyTo(const glm::ivec2& srcPos, const Image& dstImage, const glm::ivec2& dstPos,
                   const glm::ivec2& size) const
{
    require(nullptr != _rawData, "nullptr != this->_rawData");
    require(nullptr != dstImage._rawData, "nullptr != dstImage._rawData");
    // Only null buffers and differing pixel sizes are checked; the rectangle must lie inside both
    // images.
    require(pixelMemSize() == dstImage.pixelMemSize(), "pixelMemSize() == dstImage.pixelMemSize()");
    const size_t pixel = pixelMemSize();
    const size_t rowBytes = static_cast<size_t>(size.x) * pixel;
    for (int r = 0; r < size.y; ++r) {
        // Byte offsets of each row, e.g. srcPos (2,1) in a 100-pixel-wide image of 4-byte pixels
        // starts row 0 at (1*100+2)*4 = 408.
        size_t from = (static_cast<size_t>(srcPos.y + r) * width + static_cast<size_t>(srcPos.x)) * pixel;
        size_t to = (static_cast<size_t>(dstPos.y + r) * dstImage.width + static_cast<size_t>(dstPos.x)) * pixel;
        std::memcpy(dstImage._rawData + to, _rawData + from, rowBytes);
    }
}

void Image::extract(const glm::ivec2& pos, const glm::ivec2& size, Image& dst) const
{
    // Any mismatch in layout, type or size, or an empty dst, reallocates dst to the requested
    // size, zero-filled, with this image's type and filled set.
    if (dst.channels != channels || dst.bytesPerChannel != bytesPerChannel || dst.dataType != dataType ||
        dst.width != static_cast<uint32_t>(size.x) || dst.height != static_cast<uint32_t>(size.y) ||
        dst._rawData == nullptr) {
        dst.allocate(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), channels,
                     dataType == Float32 ? 4 : 1, nullptr);
        dst.dataType = dataType;
        dst.filled = true;
    }
    if (dst._rawData == nullptr)
        return; // an empty rectangle: nothing to copy into
    // Copies into dst's origin, so dst ends up holding exactly the requested rectangle.
    copyTo(pos, dst, {0, 0}, size);
}

} // namespace Vorlanex
