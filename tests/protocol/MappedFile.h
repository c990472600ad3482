#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// A file in memory, mapped whole and shared, for the tests of code that
// unmaps. Once a range is unmapped another thread of the process may map
// something there, so what is mapped at its addresses says nothing of the
// unmap; what the process still maps of this file, which nothing else maps,
// does. Its pages keep their bytes when the code frees them before it unmaps
// them, as an anonymous mapping's would not.
class MappedFile {
public:
    // A part of the file still mapped: its offset and its length in bytes.
    using Part = std::pair<uint64_t, uint64_t>;

    // address() is null when the file cannot be made or mapped.
    explicit MappedFile(uint64_t length) : _fd(::memfd_create("vorlanex-test", MFD_CLOEXEC))
    {
        struct stat file {};
        if (_fd < 0 || ::ftruncate(_fd, static_cast<off_t>(length)) != 0 || ::fstat(_fd, &file) != 0)
            return;
        _device = file.st_dev;
        _inode = file.st_ino;
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, _fd, 0);
        if (address != MAP_FAILED)
            _address = static_cast<uint8_t*>(address);
    }
    // Unmaps what is left of it.
    ~MappedFile()
    {
        for (const Mapped& left : parts())
            ::munmap(left.start, left.length);
        if (_fd >= 0)
            ::close(_fd);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    uint8_t* address() const { return _address; }

    // The parts of the file the process maps now, by offset, neighbours
    // joined, as /proc/self/maps tells.
    std::vector<Part> mapped() const
    {
        std::vector<Part> offsets;
        for (const Mapped& part : parts())
            offsets.emplace_back(part.offset, part.length);
        return offsets;
    }

private:
    struct Mapped {
        uint8_t* start;
        uint64_t offset;
        uint64_t length;
    };

    std::vector<Mapped> parts() const
    {
        std::vector<Mapped> found;
        if (_address == nullptr)
            return found;
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);) {
            unsigned long long start = 0, end = 0, offset = 0, inode = 0;
            unsigned int major = 0, minor = 0;
            if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %x:%x %llu", &start, &end, &offset, &major, &minor,
                            &inode) != 6 ||
                inode != _inode || ::makedev(major, minor) != _device)
                continue;
            auto* at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(start));
            if (!found.empty() && found.back().start + found.back().length == at &&
                found.back().offset + found.back().length == offset)
                found.back().length += end - start;
            else
                found.push_back({at, offset, end - start});
        }
        return found;
    }

    const int _fd;
    dev_t _device = 0;
    ino_t _inode = 0;
    uint8_t* _address = nullptr;
};

} // namespace Vorlanex::TestSupport
