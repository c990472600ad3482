#pragma once

#include "SocketTestSupport.h"
#include "WireRequests.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// A blocking loopback client of the control socket: requests go out behind a
// big-endian length, replies come back behind a little-endian one. Every wait
// ends at the socket tests' deadline.
class ControlClient {
public:
    ControlClient() = default;
    ~ControlClient() { close(); }
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;
    ControlClient(ControlClient&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    ControlClient& operator=(ControlClient&& other) noexcept
    {
        if (this != &other) {
            close();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }

    bool connect(uint16_t port)
    {
        close();
        _fd = SocketTest::connectTo(port);
        return _fd >= 0;
    }

    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

    int fd() const { return _fd; }

    // Says that nothing more will be sent; replies can still be read.
    bool shutdownSending() { return _fd >= 0 && ::shutdown(_fd, SHUT_WR) == 0; }

    // Bytes as they go on the wire (framed already).
    bool sendRaw(const std::string& bytes) { return _fd >= 0 && SocketTest::writeAll(_fd, bytes); }
    bool send(const std::vector<uint8_t>& message) { return sendRaw(framed(message)); }

    // The next reply's body; false when none is whole by the deadline.
    bool readReply(std::string& body)
    {
        std::string header = SocketTest::readBytes(_fd, 8);
        if (header.size() != 8)
            return false;
        uint64_t size = 0;
        for (int k = 7; k >= 0; --k)
            size = (size << 8) | static_cast<uint8_t>(header[static_cast<size_t>(k)]);
        body = SocketTest::readBytes(_fd, size);
        return body.size() == size;
    }

    // Whether no byte arrives within ms.
    bool quiet(int ms)
    {
        pollfd watched{_fd, POLLIN, 0};
        return ::poll(&watched, 1, ms) == 0;
    }

    bool closedByPeer() { return SocketTest::seesEndOfStream(_fd); }

    static std::string framed(const std::vector<uint8_t>& message)
    {
        std::vector<uint8_t> bytes = FramingTest::framed(message);
        return {bytes.begin(), bytes.end()};
    }

private:
    int _fd = -1;
};

// The datetime of a DatetimeResult reply; false when the bytes are not one.
inline bool readDatetime(const std::string& reply, uint64_t& datetime)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    flatbuffers::Verifier verifier(bytes, reply.size());
    if (!verifier.VerifyBuffer<API::DatetimeResult>(nullptr))
        return false;
    datetime = flatbuffers::GetRoot<API::DatetimeResult>(bytes)->datetime();
    return true;
}

// An AddGranule of one float field of width x height values over a region,
// into a local collection.
inline std::vector<uint8_t> addGranuleRequest(uint32_t collection, uint64_t granule, const std::string& uri,
                                              uint32_t width, uint32_t height, const std::vector<float>& values,
                                              uint64_t startMs, uint64_t stopMs)
{
    flatbuffers::FlatBufferBuilder builder(1024 + values.size() * sizeof(float));
    auto data = builder.CreateVector(reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(float));
    std::vector<float> zero{0.f};
    std::vector<float> one{1.f};
    std::vector<float> fill{-999.f};
    auto info = API::CreateBucketInfo(builder, 1, width, height, 4, builder.CreateVector(zero),
                                      builder.CreateVector(one), builder.CreateVector(fill));
    std::vector<flatbuffers::Offset<API::DataBucket>> buckets{API::CreateDataBucket(builder, info, data)};
    auto granuleData =
        API::CreateGranuleData(builder, builder.CreateVectorOfStrings({"field"}), builder.CreateVector(buckets));
    // Corners of a 40 x 20 degree region.
    std::vector<API::GCP> gcps;
    for (uint32_t j : {0u, height - 1})
        for (uint32_t i : {0u, width - 1})
            gcps.emplace_back(static_cast<float>(i) * 40.f / static_cast<float>(width),
                              20.f - static_cast<float>(j) * 20.f / static_cast<float>(height),
                              static_cast<int32_t>(i), static_cast<int32_t>(j));
    auto grid = API::CreateGrid(builder, 2, 2, builder.CreateVectorOfStructs(gcps));
    std::vector<flatbuffers::Offset<API::IDFDescriptor>> resolutions{
        API::CreateIDFDescriptor(builder, builder.CreateString(uri), 1000.f, width, height, grid)};
    auto metadata =
        API::CreateGranuleMetadata(builder, 1, collection, granule, builder.CreateString("pushed"),
                                   API::DataModel::LatLon, startMs, stopMs, builder.CreateVector(resolutions));
    auto payload = API::CreateAddGranule(builder, metadata, granuleData).Union();
    return FramingTest::command(builder, API::OpCode::AddGranule, payload, API::Payload::AddGranule);
}

} // namespace Vorlanex::TestSupport
