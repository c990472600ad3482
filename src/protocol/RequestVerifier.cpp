#include "protocol/RequestVerifier.h"

#include "protocol/VorlanexAPI_generated.h"

namespace Vorlanex {

namespace {

using Command = API::Command;

template <typename T>
bool verifyRequired(flatbuffers::Verifier& verifier, const void* payload)
{
    return payload != nullptr && verifier.VerifyTable(static_cast<const T*>(payload));
}

bool verifyPayload(flatbuffers::Verifier& verifier, API::OpCode opcode, const void* payload)
{
    using API::OpCode;
    switch (opcode) {
    case OpCode::AddCollection:
        return verifyRequired<API::AddCollection>(verifier, payload);
    case OpCode::AddVariable:
        return verifyRequired<API::AddVariable>(verifier, payload);
    case OpCode::SetCurrentDatetime:
        return verifyRequired<API::SetCurrentDatetime>(verifier, payload);
    case OpCode::SetTimespan:
        return verifyRequired<API::SetTimespan>(verifier, payload);
    case OpCode::SetTimestep:
        return verifyRequired<API::SetTimestep>(verifier, payload);
    case OpCode::SetNearestMode:
    case OpCode::SetNearestInDayMode:
        return verifyRequired<API::SetNearestMode>(verifier, payload);
    case OpCode::SearchGranules:
        return verifyRequired<API::SearchGranules>(verifier, payload);
    case OpCode::SetRenderingCfg:
        return verifyRequired<API::SetRenderingCfg>(verifier, payload);
    case OpCode::GetRenderingCfg:
        return verifyRequired<API::GetRenderingCfg>(verifier, payload);
    case OpCode::AddGranule:
        return verifyRequired<API::AddGranule>(verifier, payload);
    case OpCode::SetAltitude:
        return verifyRequired<API::SetAltitude>(verifier, payload);
    case OpCode::LookAt:
        return verifyRequired<API::LookAt>(verifier, payload);
    case OpCode::SelectVariable:
        return verifyRequired<API::SelectVariable>(verifier, payload);
    case OpCode::SelectVariableByLabel:
        return verifyRequired<API::SelectVariableByLabel>(verifier, payload);
    case OpCode::GetVariableId:
        return verifyRequired<API::GetVariableId>(verifier, payload);
    default:
        // Commands without payload ignore one; unknown opcodes fail later, in
        // the executor.
        return true;
    }
}

} // namespace

bool RequestVerifier::verify(const uint8_t* message, uint64_t size)
{
    using flatbuffers::soffset_t, flatbuffers::uoffset_t, flatbuffers::voffset_t; // named by the size macros
    if (message == nullptr || size < FLATBUFFERS_MIN_BUFFER_SIZE || size >= FLATBUFFERS_MAX_BUFFER_SIZE)
        return false;
    if (reinterpret_cast<uintptr_t>(message) % alignof(uint64_t) != 0)
        return false;
    flatbuffers::Verifier verifier(message, static_cast<size_t>(size));
    const flatbuffers::uoffset_t root = verifier.VerifyOffset(0);
    if (root == 0)
        return false;
    // The generated Command::Verify would check the payload by its union tag
    // (and not at all when the tag says none): the Command's own fields are
    // checked here, the payload by opcode.
    const auto* command = reinterpret_cast<const flatbuffers::Table*>(message + root);
    if (!command->VerifyTableStart(verifier) || !command->VerifyField<uint8_t>(verifier, Command::VT_OPCODE, 1) ||
        !command->VerifyField<uint8_t>(verifier, Command::VT_PAYLOAD_TYPE, 1) ||
        !command->VerifyOffset(verifier, Command::VT_PAYLOAD))
        return false;
    const auto opcode = static_cast<API::OpCode>(command->GetField<uint8_t>(Command::VT_OPCODE, 0));
    const void* payload = command->GetPointer<const void*>(Command::VT_PAYLOAD);
    return verifyPayload(verifier, opcode, payload) && verifier.EndTable();
}

} // namespace Vorlanex
