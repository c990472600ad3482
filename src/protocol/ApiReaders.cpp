/*
 * Converts decoded flatbuffers tables of the wire protocol into the viewer's own records. Each
 * public function first checks the fields it cannot do without and returns false, with why
 * untouched, when any is absent. Some of them may write part of out before a later check fails.
 * why is set only when a request is whole but inconsistent, as with a grid holding the wrong
 * number of points or a non-finite number. The private helpers read optional strings, tags, one
 * resolution's grid, announced metadata attributes and counts held under a limit.
 */
#include "protocol/ApiReaders.h"

#include "runtime/Log.h"

#include <cmath>
#include <limits>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

std::string text(const flatbuffers::String* in)
{
    // A missing string reads as empty.
    return in == nullptr ? std::string() : in->str();
}

void readTags(const flatbuffers::Vector<flatbuffers::Offset<API::Tag>>* tags,
              std::map<std::string, std::string>& out)
{
    // Without tags, out is left as it was. Tags without a name are skipped, a missing value
    // becomes empty, and a repeated name overwrites the earlier one.
    if (tags == nullptr)
        return;
    for (const API::Tag* tag : *tags) {
        if (tag != nullptr && tag->name() != nullptr)
            out[tag->name()->str()] = text(tag->value());
    }
}

bool readResolution(const API::IDFDescriptor* in, size_t index, IDFDescriptor& out, std::string& why)
{
    if (in == nullptr || in->uri() == nullptr || in->grid() == nullptr || in->grid()->gcps() == nullptr)
        return false;
    const API::Grid& grid = *in->grid();
    // The grid counts are kept on 16 bits: a larger count could not be walked.
    if (grid.nx() > std::numeric_limits<uint16_t>::max() || grid.ny() > std::numeric_limits<uint16_t>::max()) {
        why = fmt::format("resolution {} has a {}x{} grid, larger than 65535 points a side", index, grid.nx(),
                          grid.ny());
        return false;
    }
    // The product is taken on 64 bits. Example: a 3x4 grid must carry exactly 12 points.
    const uint64_t expected = uint64_t{grid.nx()} * grid.ny();
    if (grid.gcps()->size() != expected) {
        why = fmt::format("resolution {} has {} ground control points for a {}x{} grid", index, grid.gcps()->size(),
                          grid.nx(), grid.ny());
        return false;
    }
    out.uri = in->uri()->str();
    out.resolution = in->resolution();
    out.width = in->width();
    out.height = in->height();
    out.extraValue = in->extraValue();
    out.grid.nx = static_cast<uint16_t>(grid.nx());
    out.grid.ny = static_cast<uint16_t>(grid.ny());
    out.grid.gcps.reserve(grid.gcps()->size());
    for (const API::GCP* point : *grid.gcps()) {
        // The wire stores longitude first, the record latitude first; i and j are narrowed to 16
        // bits.
        out.grid.gcps.push_back(
            {point->lat(), point->lon(), static_cast<uint16_t>(point->i()), static_cast<uint16_t>(point->j())});
    }
    return true;
}

// An announced text must be there; an announced bound may be left out (0).
bool readText(bool present, const flatbuffers::String* in, GranuleMetadata::Attribute bit, GranuleMetadata& out,
              std::string& value)
{
    // An attribute that is not announced is accepted and left unset.
    if (!present)
        return true;
    // An announced text that is missing fails the granule.
    if (in == nullptr)
        return false;
    value = in->str();
    // The presence bit tells a set attribute from its default value.
    out.presence |= bit;
    return true;
}

void readBound(bool present, float in, GranuleMetadata::Attribute bit, GranuleMetadata& out, float& value)
{
    if (!present)
        return;
    value = in;
    out.presence |= bit;
}

uint32_t bounded(uint32_t value, uint32_t limit, const char* name)
{
    // Example: a particle count of 100000 becomes 65536, and a warning is logged.
    if (value <= limit)
        return value;
    logMessage(LogLevel::warn, kSource, "{} {} reduced to {}", name, value, limit);
    return limit;
}

} // namespace

RenderableId apiToRenderableId(const API::RenderableId& in)
{
    const uint32_t source = in.collection().sourceId();
    // The single wire source id fills both source fields of the record.
    return RenderableId(in.granuleLevel(), source, in.collection().collectionId(), source, in.granuleId(),
                        in.variableId());
}

CollectionId apiToLocalCollectionId(const API::RenderableId& in)
{
    // The wire's source id is ignored, and the local one is used instead.
    return {kLocalSourceId, in.collection().collectionId()};
}

bool apiToVariableCfg(const API::Variable* in, VariableCfg& out)
{
    if (in == nullptr || in->label() == nullptr || in->units() == nullptr || in->fields() == nullptr ||
        in->tags() == nullptr)
        return false;
    out.label = in->label()->str();
    out.units = in->units()->str();
    // Fields and tags are added to what out already holds; a null field entry is skipped.
    for (const flatbuffers::String* field : *in->fields()) {
        if (field != nullptr)
            out.fields.insert(field->str());
    }
    readTags(in->tags(), out.tags);
    return true;
}

bool apiToCollectionCfg(const API::Collection* in, CollectionCfg& out)
{
    if (in == nullptr || in->id() == nullptr || in->label() == nullptr)
        return false;
    out.label = in->label()->str();
    out.mustBeCurrent = in->mustBeCurrent();
    out.xSeamless = in->xSeamless();
    out.ySeamless = in->ySeamless();
    out.local = in->extraFlag();
    out.extraValue = in->extraValue();
    // Tags are optional here, since readTags accepts a missing list.
    readTags(in->tags(), out.tags);
    if (in->variables() == nullptr)
        return true;
    for (const API::Variable* variable : *in->variables()) {
        // out.variables[...] creates or reuses the entry for that id, so an id that comes twice is
        // read into the same record. A null or incomplete variable fails the whole collection
        // after the earlier ones have been stored.
        if (variable == nullptr || !apiToVariableCfg(variable, out.variables[variable->id()]))
            return false;
    }
    return true;
}

bool apiToGranuleMetadata(const API::GranuleMetadata* in, GranuleMetadata& out, std::string& why)
{
    if (in == nullptr || in->dataId() == nullptr)
        return false;
    out.sourceId = in->sourceId();
    out.collectionId = in->collectionId();
    out.granuleId = in->granuleId();
    const auto model = static_cast<uint8_t>(in->dataModel());
    // A data model beyond TimeAxis falls back to LatLon instead of failing.
    out.dataModel = model <= static_cast<uint8_t>(DataModel::TimeAxis) ? static_cast<DataModel>(model)
                                                                        : DataModel::LatLon;
    out.dataId = in->dataId()->str();
    out.start = in->start();
    out.stop = in->stop();
    if (in->resolutions() != nullptr) {
        // The slots are made first and filled in order; the first bad resolution stops the read,
        // leaving the later slots at their defaults.
        out.resolutions.resize(in->resolutions()->size());
        for (size_t i = 0; i < out.resolutions.size(); ++i) {
            if (!readResolution(in->resolutions()->Get(static_cast<flatbuffers::uoffset_t>(i)), i,
                                out.resolutions[i], why))
                return false;
        }
    }

    using A = GranuleMetadata;
    // Bounds are read before the texts, so they are set even when a missing text fails the granule
    // below.
    readBound(in->hasLatMin(), in->latMin(), A::LatMin, out, out.latMin);
    readBound(in->hasLatMax(), in->latMax(), A::LatMax, out, out.latMax);
    readBound(in->hasLonMin(), in->lonMin(), A::LonMin, out, out.lonMin);
    readBound(in->hasLonMax(), in->lonMax(), A::LonMax, out, out.lonMax);
    // The && chain stops at the first announced text that is missing, and the texts after it are
    // not read.
    return readText(in->hasTitle(), in->title(), A::Title, out, out.title) &&
           readText(in->hasInstitution(), in->institution(), A::Institution, out, out.institution) &&
           readText(in->hasComment(), in->comment(), A::Comment, out, out.comment) &&
           readText(in->hasFileId(), in->fileId(), A::FileId, out, out.fileId) &&
           readText(in->hasProductVersion(), in->productVersion(), A::ProductVersion, out, out.productVersion) &&
           readText(in->hasCreatorEmail(), in->creatorEmail(), A::CreatorEmail, out, out.creatorEmail) &&
           readText(in->hasStation(), in->station(), A::Station, out, out.station) &&
           readText(in->hasPlatform(), in->platform(), A::Platform, out, out.platform) &&
           readText(in->hasSensor(), in->sensor(), A::Sensor, out, out.sensor);
}

bool apiToRenderingCfg(const API::RenderingCfg* in, RenderingCfg& out, std::string& why)
{
    if (in == nullptr || in->color() == nullptr || in->colormap() == nullptr || in->id() == nullptr)
        return false;
    // Renderers take these as they are: a NaN range or opacity would draw nothing
    // and a NaN z-index would break the drawing order.
    for (float value : {in->min(), in->max(), in->opacity(), in->zIndex(), in->streamlineSpring()}) {
        if (!std::isfinite(value)) {
            why = "a number of the configuration is not finite";
            return false;
        }
    }
    out.rendered = in->rendered();
    out.logScale = in->logScale();
    out.min = in->min();
    out.max = in->max();
    out.opacity = in->opacity();
    out.zIndex = in->zIndex();
    // Each colour component is narrowed to 8 bits.
    out.color = {static_cast<uint8_t>(in->color()->r()), static_cast<uint8_t>(in->color()->g()),
                 static_cast<uint8_t>(in->color()->b())};
    // Only ever a key of the loaded colour tables.
    out.colormap = in->colormap()->str();
    // An unknown render method falls back to RenderRaster.
    out.renderMethod = in->renderMethod() <= RenderRGB ? in->renderMethod() : uint8_t{RenderRaster};
    out.particlesCount = bounded(in->particlesCount(), kMaxParticlesCount, "Particles count");
    // The particle lifetime is narrowed to 8 bits without a bound or a warning.
    out.particlesTTL = static_cast<uint8_t>(in->particlesTTL());
    out.streamlineLength = bounded(in->streamlineLength(), kMaxStreamlineLength, "Streamline length");
    out.streamlineSpring = in->streamlineSpring();
    // Any interpolation other than Bilinear is stored as 0.
    out.interpolation = in->interpolation() == API::Interpolation::Bilinear ? 1 : 0;
    out.id = apiToRenderableId(*in->id());
    return true;
}

} // namespace Vorlanex
