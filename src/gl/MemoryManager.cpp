/*
 * Keeps two running byte totals, one per kind, that add raises and release lowers; release never
 * takes a total below zero.
 */
#include "gl/MemoryManager.h"

#include "runtime/Log.h"

MemoryManager& MemoryManager::instance()
{
    static MemoryManager* manager = new MemoryManager;
    return *manager;
}

void MemoryManager::add(Kind kind, uint64_t bytes)
{
    count(kind) += bytes;
}

void MemoryManager::release(Kind kind, uint64_t bytes)
{
    uint64_t& held = count(kind);
    // Refusing here keeps the unsigned total from wrapping round to a huge value.
    if (held < bytes) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, "MemoryManager",
                             "Can't release more memory than the amount allocated.");
        return;
    }
    held -= bytes;
}
