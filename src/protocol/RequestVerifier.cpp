#include "protocol/RequestVerifier.h"

#include "protocol/VorlanexAPI_generated.h"

#include <flatbuffers/minireflect.h>

#include <algorithm>

namespace Vorlanex {

namespace {

using Command = API::Command;
using flatbuffers::ElementaryType;
using flatbuffers::TypeTable;

template <typename T>
bool verifyRequired(flatbuffers::Verifier& verifier, const void* payload)
{
    return payload != nullptr && verifier.VerifyTable(static_cast<const T*>(payload));
}

// How the payload of an opcode is checked, and its type for the decoded size;
// both null for the opcodes without payload.
struct PayloadKind {
    bool (*verify)(flatbuffers::Verifier&, const void*) = nullptr;
    const TypeTable* (*type)() = nullptr;
};

template <typename T>
PayloadKind kindOf(const TypeTable* (*type)())
{
    return {&verifyRequired<T>, type};
}

PayloadKind payloadKind(API::OpCode opcode)
{
    using API::OpCode;
    switch (opcode) {
    case OpCode::AddCollection:
        return kindOf<API::AddCollection>(API::AddCollectionTypeTable);
    case OpCode::AddVariable:
        return kindOf<API::AddVariable>(API::AddVariableTypeTable);
    case OpCode::SetCurrentDatetime:
        return kindOf<API::SetCurrentDatetime>(API::SetCurrentDatetimeTypeTable);
    case OpCode::SetTimespan:
        return kindOf<API::SetTimespan>(API::SetTimespanTypeTable);
    case OpCode::SetTimestep:
        return kindOf<API::SetTimestep>(API::SetTimestepTypeTable);
    case OpCode::SetNearestMode:
    case OpCode::SetNearestInDayMode:
        return kindOf<API::SetNearestMode>(API::SetNearestModeTypeTable);
    case OpCode::SearchGranules:
        return kindOf<API::SearchGranules>(API::SearchGranulesTypeTable);
    case OpCode::SetRenderingCfg:
        return kindOf<API::SetRenderingCfg>(API::SetRenderingCfgTypeTable);
    case OpCode::GetRenderingCfg:
        return kindOf<API::GetRenderingCfg>(API::GetRenderingCfgTypeTable);
    case OpCode::AddGranule:
        return kindOf<API::AddGranule>(API::AddGranuleTypeTable);
    case OpCode::SetAltitude:
        return kindOf<API::SetAltitude>(API::SetAltitudeTypeTable);
    case OpCode::LookAt:
        return kindOf<API::LookAt>(API::LookAtTypeTable);
    case OpCode::SelectVariable:
        return kindOf<API::SelectVariable>(API::SelectVariableTypeTable);
    case OpCode::SelectVariableByLabel:
        return kindOf<API::SelectVariableByLabel>(API::SelectVariableByLabelTypeTable);
    case OpCode::GetVariableId:
        return kindOf<API::GetVariableId>(API::GetVariableIdTypeTable);
    default:
        // Commands without payload ignore one; unknown opcodes fail later, in
        // the executor.
        return {};
    }
}

// Walks a message as a reader would, every offset followed each time it is
// met, adding up what it reads: each table's own bytes, each vector's and
// each string's. Every step is checked with the flatbuffers verifier before
// anything is read, and the walk stops as soon as the budget is spent, so its
// own time is bounded by the budget too.
class DecodedSize {
public:
    DecodedSize(const uint8_t* buffer, size_t size, uint64_t budget)
        : _verifier(buffer, size), _buffer(buffer), _left(budget)
    {
    }

    // The Command at the root, its payload read as the table of the opcode.
    bool command(const flatbuffers::Table* command, const TypeTable* payloadType)
    {
        if (!enter(command))
            return false;
        if (payloadType != nullptr && command->CheckField(Command::VT_PAYLOAD)) {
            if (!command->VerifyOffset(_verifier, Command::VT_PAYLOAD) ||
                !table(command->GetPointer<const flatbuffers::Table*>(Command::VT_PAYLOAD), payloadType))
                return false;
        }
        return _verifier.EndTable();
    }

    bool overBudget() const { return _over; }

private:
    bool charge(uint64_t bytes)
    {
        if (bytes > _left) {
            _over = true;
            return false;
        }
        _left -= bytes;
        return true;
    }

    // The table's start and its own bytes, as its vtable gives them.
    bool enter(const flatbuffers::Table* table)
    {
        if (!table->VerifyTableStart(_verifier))
            return false;
        const uint8_t* vtable = table->GetVTable();
        const auto vtableSize = flatbuffers::ReadScalar<flatbuffers::voffset_t>(vtable);
        uint64_t own = sizeof(flatbuffers::soffset_t);
        if (vtableSize >= 2 * sizeof(flatbuffers::voffset_t))
            own = std::max<uint64_t>(own, flatbuffers::ReadScalar<flatbuffers::voffset_t>(vtable + 2));
        return charge(own);
    }

    bool table(const flatbuffers::Table* table, const TypeTable* type)
    {
        if (!enter(table))
            return false;
        for (size_t i = 0; i < type->num_elems; ++i) {
            const flatbuffers::TypeCode code = type->type_codes[i];
            const auto field = static_cast<flatbuffers::voffset_t>(flatbuffers::FieldIndexToOffset(
                static_cast<flatbuffers::voffset_t>(i)));
            if (!table->CheckField(field))
                continue;
            const TypeTable* ref = code.sequence_ref >= 0 ? type->type_refs[code.sequence_ref]() : nullptr;
            const auto base = static_cast<ElementaryType>(code.base_type);
            const bool followed = code.is_repeating || base == flatbuffers::ET_STRING ||
                                  (base == flatbuffers::ET_SEQUENCE && ref->st != flatbuffers::ST_STRUCT);
            if (!followed)
                continue; // scalars and structs lie in the table's own bytes
            if (!table->VerifyOffset(_verifier, field))
                return false;
            const uint8_t* target = table->GetPointer<const uint8_t*>(field);
            if (!(code.is_repeating ? vector(target, base, ref) : item(target, base, ref)))
                return false;
        }
        return _verifier.EndTable();
    }

    // What one offset leads to: a string or a table. The request tables hold
    // no union but the Command's payload, which is read by opcode: one
    // anywhere else is refused rather than left unweighed.
    bool item(const uint8_t* at, ElementaryType base, const TypeTable* ref)
    {
        if (base == flatbuffers::ET_STRING) {
            const auto* text = reinterpret_cast<const flatbuffers::String*>(at);
            return _verifier.VerifyString(text) && charge(sizeof(flatbuffers::uoffset_t) + text->size() + 1);
        }
        if (ref != nullptr && ref->st == flatbuffers::ST_TABLE)
            return table(reinterpret_cast<const flatbuffers::Table*>(at), ref);
        return false;
    }

    bool vector(const uint8_t* at, ElementaryType base, const TypeTable* ref)
    {
        if (base == flatbuffers::ET_SEQUENCE && (ref == nullptr || ref->st == flatbuffers::ST_UNION))
            return false;
        const size_t elementSize = flatbuffers::InlineSize(base, ref);
        if (!_verifier.VerifyVectorOrString(at, elementSize))
            return false;
        const auto count = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(at);
        if (!charge(sizeof(flatbuffers::uoffset_t) + uint64_t{count} * elementSize))
            return false;
        const bool offsets =
            base == flatbuffers::ET_STRING || (base == flatbuffers::ET_SEQUENCE && ref->st == flatbuffers::ST_TABLE);
        if (!offsets)
            return true;
        for (flatbuffers::uoffset_t k = 0; k < count; ++k) {
            const uint8_t* slot = at + sizeof(flatbuffers::uoffset_t) + size_t{k} * sizeof(flatbuffers::uoffset_t);
            const flatbuffers::uoffset_t offset = _verifier.VerifyOffset(static_cast<size_t>(slot - _buffer));
            if (offset == 0 || !item(slot + offset, base, ref))
                return false;
        }
        return true;
    }

    flatbuffers::Verifier _verifier;
    const uint8_t* _buffer;
    uint64_t _left;
    bool _over = false;
};

} // namespace

RequestVerifier::Result RequestVerifier::check(const uint8_t* message, uint64_t size)
{
    using flatbuffers::soffset_t, flatbuffers::uoffset_t, flatbuffers::voffset_t; // named by the size macros
    if (message == nullptr || size < FLATBUFFERS_MIN_BUFFER_SIZE || size >= FLATBUFFERS_MAX_BUFFER_SIZE)
        return Result::malformed;
    if (reinterpret_cast<uintptr_t>(message) % alignof(uint64_t) != 0)
        return Result::malformed;
    flatbuffers::Verifier verifier(message, static_cast<size_t>(size));
    const flatbuffers::uoffset_t root = verifier.VerifyOffset(0);
    if (root == 0)
        return Result::malformed;
    // The generated Command::Verify would check the payload by its union tag
    // (and not at all when the tag says none): the Command's own fields are
    // checked here, the payload by opcode.
    const auto* command = reinterpret_cast<const flatbuffers::Table*>(message + root);
    if (!command->VerifyTableStart(verifier) || !command->VerifyField<uint8_t>(verifier, Command::VT_OPCODE, 1) ||
        !command->VerifyField<uint8_t>(verifier, Command::VT_PAYLOAD_TYPE, 1) ||
        !command->VerifyOffset(verifier, Command::VT_PAYLOAD))
        return Result::malformed;
    const auto opcode = static_cast<API::OpCode>(command->GetField<uint8_t>(Command::VT_OPCODE, 0));
    const PayloadKind kind = payloadKind(opcode);

    // The size first: the full verification below follows every alias too.
    DecodedSize decoded(message, static_cast<size_t>(size), decodedBudget(size));
    if (!decoded.command(command, kind.type == nullptr ? nullptr : kind.type()))
        return decoded.overBudget() ? Result::overBudget : Result::malformed;

    const void* payload = command->GetPointer<const void*>(Command::VT_PAYLOAD);
    const bool valid = (kind.verify == nullptr || kind.verify(verifier, payload)) && verifier.EndTable();
    return valid ? Result::valid : Result::malformed;
}

} // namespace Vorlanex
