#pragma once

#include "gl/Enums.h"
#include "gl/Object.h"

#include <cstdint>

namespace OGL {

// A GL query. Unlike the other objects, its destructor does not give the
// name back: call destroy first.
class Query : public Object {
public:
    virtual void begin(QueryKind queryKind) = 0;
    virtual void end() = 0;
    // Waits for the result.
    virtual uint32_t result() = 0;

    // The kind of the last begin.
    QueryKind kind = QueryKind::SamplesPassed;
};

} // namespace OGL
