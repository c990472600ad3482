/*
 * Fills out with a random UUID from libuuid as 36 characters of text; it always reports success.
 */
#include "runtime/GUIDImpl.h"

#include <uuid/uuid.h>

namespace Vorlanex {

IGUIDImplementation* guidGenerator = nullptr;

bool GUIDImpl::generate(std::string& out)
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // Thirty-six characters plus the terminating NUL that uuid_unparse writes.
    char text[37];
    uuid_unparse(uuid, text);
    out.assign(text, 36);
    return true;
}

} // namespace Vorlanex
