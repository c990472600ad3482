#pragma once

#include "protocol/VorlanexAPI_generated.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// A blocking loopback client of the control socket, written from the wire
// format alone: requests go out behind a big-endian length, replies come back
// behind a little-endian one. Every wait is bounded.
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

    // receiveBuffer above 0 shrinks the socket's receive buffer, so that a
    // client that stops reading fills up soon.
    bool connect(uint16_t port, int receiveBuffer = 0)
    {
        close();
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0)
            return false;
        if (receiveBuffer > 0)
            ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close();
            return false;
        }
        return true;
    }

    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

    int fd() const { return _fd; }

    bool sendRaw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            ssize_t sent = ::send(_fd, bytes, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            bytes += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    bool send(const std::vector<uint8_t>& message)
    {
        std::vector<uint8_t> framed = frame(message);
        return sendRaw(framed.data(), framed.size());
    }

    // The next reply's body; false when none is complete within timeoutMs, or
    // when the connection ends.
    bool readReply(std::vector<uint8_t>& body, int timeoutMs = 5000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t header[8];
        if (!readExactly(header, sizeof header, deadline))
            return false;
        uint64_t size = 0;
        for (int k = 7; k >= 0; --k)
            size = (size << 8) | header[k];
        if (size > (uint64_t{1} << 31))
            return false;
        body.resize(size);
        return readExactly(body.data(), body.size(), deadline);
    }

    // Whether no byte arrives within ms.
    bool quiet(int ms)
    {
        pollfd watched{_fd, POLLIN, 0};
        return ::poll(&watched, 1, ms) == 0;
    }

    // Whether the viewer ends the connection within timeoutMs (what arrives
    // before is dropped).
    bool closedByPeer(int timeoutMs)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t scratch[4096];
        while (true) {
            int left = remaining(deadline);
            if (left <= 0)
                return false;
            pollfd watched{_fd, POLLIN, 0};
            if (::poll(&watched, 1, left) <= 0)
                continue;
            ssize_t got = ::recv(_fd, scratch, sizeof scratch, 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return true;
        }
    }

    static std::vector<uint8_t> frame(const std::vector<uint8_t>& message)
    {
        std::vector<uint8_t> out(8 + message.size());
        uint64_t size = message.size();
        for (int k = 7; k >= 0; --k, size >>= 8)
            out[static_cast<size_t>(k)] = static_cast<uint8_t>(size & 0xff);
        std::memcpy(out.data() + 8, message.data(), message.size());
        return out;
    }

private:
    using Clock = std::chrono::steady_clock;

    static int remaining(Clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    bool readExactly(uint8_t* out, size_t size, Clock::time_point deadline)
    {
        while (size > 0) {
            int left = remaining(deadline);
            if (left <= 0)
                return false;
            pollfd watched{_fd, POLLIN, 0};
            int ready = ::poll(&watched, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            ssize_t got = ::recv(_fd, out, size, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                return false;
            out += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    int _fd = -1;
};

// Requests as a client builds them.
inline std::vector<uint8_t> finished(flatbuffers::FlatBufferBuilder& builder)
{
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

inline std::vector<uint8_t> commandRequest(API::OpCode opcode)
{
    flatbuffers::FlatBufferBuilder builder(64);
    builder.Finish(API::CreateCommand(builder, opcode));
    return finished(builder);
}

inline std::vector<uint8_t> setDatetimeRequest(uint64_t datetime)
{
    flatbuffers::FlatBufferBuilder builder(64);
    auto payload = API::CreateSetCurrentDatetime(builder, datetime);
    builder.Finish(API::CreateCommand(builder, API::OpCode::SetCurrentDatetime, API::Payload::SetCurrentDatetime,
                                      payload.Union()));
    return finished(builder);
}

// The datetime of a DatetimeResult reply; false when the bytes are not one.
inline bool readDatetime(const std::vector<uint8_t>& reply, uint64_t& datetime)
{
    flatbuffers::Verifier verifier(reply.data(), reply.size());
    if (!verifier.VerifyBuffer<API::DatetimeResult>(nullptr))
        return false;
    datetime = flatbuffers::GetRoot<API::DatetimeResult>(reply.data())->datetime();
    return true;
}

// An AddGranule of one float field of width x height values over a region of
// the local collection, all resolutions at one URI.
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
    auto granuleData = API::CreateGranuleData(builder, builder.CreateVectorOfStrings({"field"}),
                                              builder.CreateVector(buckets));
    std::vector<API::GCP> gcps;
    for (uint32_t j : {0u, height - 1})
        for (uint32_t i : {0u, width - 1})
            gcps.emplace_back(static_cast<float>(i) * 40.f / static_cast<float>(width),
                              20.f - static_cast<float>(j) * 20.f / static_cast<float>(height), static_cast<int32_t>(i),
                              static_cast<int32_t>(j));
    auto grid = API::CreateGrid(builder, 2, 2, builder.CreateVectorOfStructs(gcps));
    std::vector<flatbuffers::Offset<API::IDFDescriptor>> resolutions{
        API::CreateIDFDescriptor(builder, builder.CreateString(uri), 1000.f, width, height, grid)};
    auto metadata = API::CreateGranuleMetadata(builder, 1, collection, granule, builder.CreateString("pushed"),
                                               API::DataModel::LatLon, startMs, stopMs,
                                               builder.CreateVector(resolutions));
    auto payload = API::CreateAddGranule(builder, metadata, granuleData);
    builder.Finish(
        API::CreateCommand(builder, API::OpCode::AddGranule, API::Payload::AddGranule, payload.Union()));
    return finished(builder);
}

} // namespace Vorlanex::TestSupport
