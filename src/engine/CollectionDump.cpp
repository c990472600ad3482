/*
 * Writes one summary line for the collection, then its tags, then each variable with its fields
 * and tags, indented by level.
 */
#include "engine/CollectionDump.h"

#include "runtime/Log.h"

namespace Vorlanex {

void dumpCollection(const CollectionCfg& cfg)
{
    const std::string source{"Main"};
    // Fields in order: label, x and y seamless flags, mustBeCurrent, variable count.
    logMessage(LogLevel::debug, source, "Collection: {} x:{} y:{} c:{} #v:{}", cfg.label, cfg.xSeamless,
               cfg.ySeamless, cfg.mustBeCurrent, cfg.variables.size());
    for (const auto& [name, value] : cfg.tags)
        logMessage(LogLevel::debug, source, " #{} {}", name, value);
    for (const auto& [id, variable] : cfg.variables) {
        // The cast prints the render method as its numeric code.
        logMessage(LogLevel::debug, source, " * Variable[{}]: {} [{}]", id, variable.label,
                   static_cast<unsigned>(variable.renderMethod));
        for (const auto& field : variable.fields)
            logMessage(LogLevel::debug, source, "   - {}", field);
        for (const auto& [name, value] : variable.tags)
            logMessage(LogLevel::debug, source, "   #{} {}", name, value);
    }
}

} // namespace Vorlanex
