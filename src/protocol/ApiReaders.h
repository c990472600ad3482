#pragma once

#include "data/CollectionCfg.h"
#include "data/CollectionId.h"
#include "data/GranuleMetadata.h"
#include "data/RenderableId.h"
#include "data/RenderingCfg.h"
#include "data/VariableCfg.h"
#include "protocol/VorlanexAPI_generated.h"

#include <cstdint>
#include <string>

namespace Vorlanex {

// Pushed data and configurations belong to the local source.
constexpr uint32_t kLocalSourceId = 1;

// What the streamline renderers are asked for at most: every trail point costs
// about 28 bytes of GPU memory (two position buffers, trail index, line
// indices), so these two bound one data set near 235 MB.
constexpr uint32_t kMaxParticlesCount = 65536;
constexpr uint32_t kMaxStreamlineLength = 128;

// The conversions from the wire to the viewer's records. Each returns false
// for input the viewer cannot keep, and out must then be dropped. why stays
// empty when a needed field is missing (a malformed request, which is not
// logged), and says what is wrong with a request that is whole but
// inconsistent.

// The one source id of the wire serves the collection and the granule.
RenderableId apiToRenderableId(const API::RenderableId& in);

// The local collection a request names: its source id is not read.
CollectionId apiToLocalCollectionId(const API::RenderableId& in);

// Label, units, field names and tags; a later tag of the same name wins.
bool apiToVariableCfg(const API::Variable* in, VariableCfg& out);

// Flags, label, tags and variables; a variable id met twice is merged.
bool apiToCollectionCfg(const API::Collection* in, CollectionCfg& out);

// The granule with every resolution; refused when a grid does not hold its
// count of points or an announced text is missing. No resolution is no error
// here: the caller decides.
bool apiToGranuleMetadata(const API::GranuleMetadata* in, GranuleMetadata& out, std::string& why);

// A new configuration as sent, without change callback. Non-finite numbers are
// refused; particle counts and trail lengths are bounded by the limits above.
bool apiToRenderingCfg(const API::RenderingCfg* in, RenderingCfg& out, std::string& why);

} // namespace Vorlanex
