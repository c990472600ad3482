/*
 * Holds one message's bytes in one of two forms: a single block from the memory resource, sized to
 * the whole message up front, or a page-rounded anonymous mapping that grows through mremap.
 * _mapped is zero only for the block form, and release chooses how to give memory back from that
 * value. A mapping may be one that MemoryGiveBack kept. On release it goes back there when a
 * giveBack is set, and is unmapped otherwise.
 */
#include "protocol/MessageBuffer.h"

#include "protocol/ConnectionMemory.h"
#include "protocol/MappedChunks.h"
#include "protocol/MemoryGiveBack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace Vorlanex {

MessageBuffer::MessageBuffer(uint64_t size, uint64_t capacity, MemoryGiveBack* giveBack,
                             std::pmr::memory_resource* memory)
    : _giveBack(giveBack), _memory(memory != nullptr ? memory : std::pmr::new_delete_resource())
{
    // For example, size 1000 with capacity 4096 takes a 1000-byte block and sets _capacity to
    // 1000, so grow never has more to do.
    if (capacity >= size && size <= ConnectionMemory::largestBlock) {
        // All of it at once: it never grows.
        if (size > 0)
            _data = static_cast<uint8_t*>(_memory->allocate(size, 1));
        _capacity = size;
        return;
    }
    // Clamped so that a mapping never starts larger than the whole message.
    capacity = std::min(capacity, size);
    const uint64_t length = MappedChunks::pageRounded(capacity);
    // One a message before left, with its pages faulted in already, for a
    // message that holds all of it from its start.
    const MemoryGiveBack::Mapping kept =
        capacity == size && giveBack != nullptr ? giveBack->reuse(length) : MemoryGiveBack::Mapping();
    if (kept.address != nullptr) {
        _data = static_cast<uint8_t*>(kept.address);
        _mapped = kept.length;
    } else {
        void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::bad_alloc();
        _data = static_cast<uint8_t*>(mapping);
        _mapped = length;
    }
    _capacity = capacity;
}

MessageBuffer::MessageBuffer(MessageBuffer&& other) noexcept
    : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)),
      _capacity(std::exchange(other._capacity, 0)), _mapped(std::exchange(other._mapped, 0)),
      _giveBack(other._giveBack), _memory(other._memory)
{
}

MessageBuffer& MessageBuffer::operator=(MessageBuffer&& other) noexcept
{
    if (this != &other) {
        // Gives back this buffer's own memory before taking over the other's; a self-move is
        // skipped.
        release();
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
        _capacity = std::exchange(other._capacity, 0);
        _mapped = std::exchange(other._mapped, 0);
        _giveBack = other._giveBack;
        _memory = other._memory;
    }
    return *this;
}

void MessageBuffer::grow(uint64_t capacity)
{
    // A heap block holds its whole message already.
    if (capacity <= _capacity)
        return;
    const uint64_t length = MappedChunks::pageRounded(capacity);
    // Growth within the pages already mapped only raises _capacity: capacity 5000 with 8192 mapped
    // remaps nothing.
    if (length > _mapped) {
        void* grown = ::mremap(_data, _mapped, length, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        _data = static_cast<uint8_t*>(grown);
        _mapped = length;
    }
    _capacity = capacity;
}

void MessageBuffer::append(const uint8_t* bytes, uint64_t count)
{
    if (count == 0)
        return;
    // The caller keeps _size + count within _capacity, because this copy does not check it.
    std::memcpy(_data + _size, bytes, count);
    _size += count;
}

void MessageBuffer::release() noexcept
{
    if (_mapped == 0) {
        if (_data != nullptr)
            _memory->deallocate(_data, _capacity, 1);
    } else if (_giveBack != nullptr)
        _giveBack->release({_data, _mapped});
    else
        ::munmap(_data, _mapped);
    // The reset makes a second release, such as one from the destructor after a move-assign, do
    // nothing.
    _data = nullptr;
    _size = 0;
    _capacity = 0;
    _mapped = 0;
}

} // namespace Vorlanex
