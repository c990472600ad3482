#pragma once

#include "engine/Engine.h"
#include "engine/dynamic.h"
#include "protocol/CommandGrunt.h"
#include "protocol/VorlanexAPI_generated.h"
#include "support/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Vorlanex::TestSupport {

// Whether the table stores that field: a scalar equal to its default is left out.
template <typename T>
bool stored(const T* table, flatbuffers::voffset_t field)
{
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

// A command executor on an engine started as the application starts it (on a
// fake 3-D view, the real local stores and no plug-in), with builders for one
// request payload and one reply at a time.
class EngineCommandFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Plug-in handles of an engine another test ended must not report to its registry.
        dynamic<ICatalogueServiceConnector>::manager = nullptr;
        dynamic<IIndexServiceConnector>::manager = nullptr;
        dynamic<IDatastreamServiceConnector>::manager = nullptr;
        services.init(engine);
    }

    // The payload table finished as the root of its own buffer.
    template <typename T>
    const T* payload(flatbuffers::Offset<T> table)
    {
        request.Finish(table);
        return flatbuffers::GetRoot<T>(request.GetBufferPointer());
    }

    // A payload table with no field at all, required ones included (the
    // generated builders refuse to make one).
    template <typename T>
    const T* emptyPayload()
    {
        auto start = request.StartTable();
        return payload(flatbuffers::Offset<T>(request.EndTable(start)));
    }

    // The reply read back after checking that it is a whole, valid buffer of T.
    // bytes by reference: it is read after the command in the same call set it.
    template <typename T>
    const T* replyAs(const uint8_t* data, const uint64_t& bytes)
    {
        if (data == nullptr || bytes == 0) {
            ADD_FAILURE() << "no reply";
            return nullptr;
        }
        flatbuffers::Verifier verifier(data, bytes);
        if (!verifier.VerifyBuffer<T>(nullptr)) {
            ADD_FAILURE() << "the reply is not a valid buffer";
            return nullptr;
        }
        return flatbuffers::GetRoot<T>(data);
    }

    LogCapture log;
    EngineServices services;
    Engine engine;
    CommandGrunt grunt{&engine};
    flatbuffers::FlatBufferBuilder request;
    flatbuffers::FlatBufferBuilder reply{1024};
    uint64_t size = 0;
    bool ok = false;
};

} // namespace Vorlanex::TestSupport
