#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "engine/IDataStore.h"
#include "engine/IMetadataStore.h"
#include "protocol/ApiReaders.h"
#include "protocol/ILongCommand.h"
#include "protocol/LogText.h"
#include "runtime/Log.h"
#include "runtime/ThreadsPool.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};
const std::string kGranuleSource{"CommandGrunt"};
const std::string kInSource{"APIIn"};

std::string shown(const std::string& text)
{
    return logText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The type a field keeps when the request names none the viewer knows.
uint32_t previousDataType(IDataStore& store, const std::string& uri, const std::string& field,
                          const FieldStorage& staged)
{
    if (auto held = staged.find(field); held != staged.end())
        return held->second.info.dataType;
    BucketInfo info;
    bool found = false;
    if (store.hasData(uri, field) && store.getData(uri, {field}, info, found) != nullptr && found)
        return info.dataType;
    return 0;
}

// The values of one field, still to be copied from the request.
struct ValuesCopy {
    std::string field;
    const uint8_t* source = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t bytesPerValue = 0;
    uint64_t bytes = 0;
};

// Reads one field's bucket into out[field], all but its values, which copies
// gets. False for a bucket whose counts disagree (why says how) or that lacks
// a needed part (why empty).
bool readBucket(const API::DataBucket* in, const std::string& field, IDataStore& store, const std::string& uri,
                FieldStorage& out, std::vector<ValuesCopy>& copies, std::string& why)
{
    if (in == nullptr || in->info() == nullptr || in->data() == nullptr || in->info()->offsets() == nullptr ||
        in->info()->scaleFactors() == nullptr || in->info()->fillValues() == nullptr)
        return false;
    const API::BucketInfo& info = *in->info();
    constexpr uint32_t kMaxSide = std::numeric_limits<uint16_t>::max();
    if (info.channels() == 0 || info.width() == 0 || info.height() == 0 || info.width() > kMaxSide ||
        info.height() > kMaxSide) {
        why = fmt::format("field {} is {}x{} pixels of {} channels", shown(field), info.width(), info.height(),
                          info.channels());
        return false;
    }
    if (info.offsets()->size() < info.channels() || info.scaleFactors()->size() < info.channels() ||
        info.fillValues()->size() < info.channels()) {
        why = fmt::format("field {} has {} offsets, {} scale factors and {} fill values for {} channels", shown(field),
                          info.offsets()->size(), info.scaleFactors()->size(), info.fillValues()->size(),
                          info.channels());
        return false;
    }
    const uint32_t dataType = info.dataType() <= BucketInfo::Float32 ? info.dataType()
                                                                     : previousDataType(store, uri, field, out);
    const uint32_t bytesPerValue = dataType == BucketInfo::Float32 ? 4 : 1;
    // At most 65535 x 65535 x 255 x 4: no overflow in 64 bits.
    const uint64_t needed = uint64_t{info.width()} * info.height() * info.channels() * bytesPerValue;
    if (in->data()->size() < needed) {
        why = fmt::format("field {} holds {} bytes of the {} its size announces", shown(field), in->data()->size(),
                          needed);
        return false;
    }

    DataBucket& bucket = out[field];
    bucket.info.channels = info.channels();
    bucket.info.width = static_cast<uint16_t>(info.width());
    bucket.info.height = static_cast<uint16_t>(info.height());
    bucket.info.dataType = dataType;
    bucket.info.offsets.assign(info.offsets()->begin(), info.offsets()->end());
    bucket.info.scaleFactors.assign(info.scaleFactors()->begin(), info.scaleFactors()->end());
    bucket.info.fillValues.assign(info.fillValues()->begin(), info.fillValues()->end());
    copies.push_back({field, in->data()->data(), info.width(), info.height(), info.channels(), bytesPerValue, needed});
    return true;
}

// Copies the values into the fields, in the request's order. Touches only
// the request and out: it may run on any thread.
bool copyValues(const std::vector<ValuesCopy>& copies, FieldStorage& out, std::string& why)
{
    for (const ValuesCopy& copy : copies) {
        DataBucket& bucket = out[copy.field];
        Image& image = bucket.image;
        image.allocate(copy.width, copy.height, copy.channels, copy.bytesPerValue, copy.source);
        if (image.data() == nullptr || image.width != copy.width || image.height != copy.height ||
            image.channels != copy.channels || image.bytesPerChannel != copy.bytesPerValue) {
            why = fmt::format("no memory for the {} bytes of field {}", copy.bytes, shown(copy.field));
            return false;
        }
        image.dataType = bucket.info.dataType;
        image.filled = true;
    }
    return true;
}

// Every field of the push but its values, ready to be stored once copies are
// made; nothing is stored here.
bool readGranuleData(const API::GranuleData* in, IDataStore& store, const std::string& uri, FieldStorage& out,
                     std::vector<ValuesCopy>& copies, std::string& why)
{
    if (in == nullptr || in->fields() == nullptr || in->buckets() == nullptr)
        return false;
    if (in->buckets()->size() < in->fields()->size()) {
        why = fmt::format("{} buckets for {} fields", in->buckets()->size(), in->fields()->size());
        return false;
    }
    for (flatbuffers::uoffset_t i = 0; i < in->fields()->size(); ++i) {
        const flatbuffers::String* field = in->fields()->Get(i);
        if (field == nullptr || !readBucket(in->buckets()->Get(i), field->str(), store, uri, out, copies, why))
            return false;
    }
    return true;
}

// Takes the index's announcement aside for a scope and puts it back at its end.
class AnnouncementHeld {
public:
    using Announcement = std::function<void(uint64_t, uint32_t)>;

    explicit AnnouncementHeld(Announcement& slot) : _slot(slot), _saved(std::move(slot)) {}
    ~AnnouncementHeld() { _slot = std::move(_saved); }
    AnnouncementHeld(const AnnouncementHeld&) = delete;
    AnnouncementHeld& operator=(const AnnouncementHeld&) = delete;

private:
    Announcement& _slot;
    Announcement _saved;
};

void logGranule(const GranuleMetadata& granule)
{
    for (const auto& resolution : granule.resolutions) {
        logMessage(LogLevel::debug, kInSource, "IDF descriptor: {} {} {} {} {}", shown(resolution.uri),
                   resolution.resolution, resolution.extraValue, resolution.width, resolution.height);
    }
    logMessage(LogLevel::debug, kInSource, "{}/{}/{} {} [{}, {}] {} | {} | {} | {} | {} | {} {} {} {} | {} > {} {} {}",
               granule.sourceId, granule.collectionId, granule.granuleId, shown(granule.dataId), granule.start,
               granule.stop, shown(granule.title), shown(granule.institution), shown(granule.comment),
               shown(granule.fileId), shown(granule.productVersion), granule.latMin, granule.latMax, granule.lonMin,
               granule.lonMax, shown(granule.creatorEmail), shown(granule.station), shown(granule.platform),
               shown(granule.sensor));
}

// A granule checked on the main thread, whose values are copied from the
// request on any thread and which is stored on the main thread.
class GranulePush : public ILongCommand {
public:
    // Copies below this take well under a millisecond: not worth a worker.
    static constexpr uint64_t heavyBytes = uint64_t{1} << 20;

    GranulePush(Engine& engine, IDataStore& store, GranuleMetadata granule, std::string uri, FieldStorage fields,
                std::vector<ValuesCopy> copies)
        : _engine(engine), _store(store), _granule(std::move(granule)), _uri(std::move(uri)),
          _fields(std::move(fields)), _copies(std::move(copies))
    {
    }

    bool heavy() const override
    {
        uint64_t bytes = 0;
        for (const ValuesCopy& copy : _copies)
            bytes += copy.bytes;
        return bytes >= heavyBytes;
    }

    void work() override { _copied = copyValues(_copies, _fields, _why); }

    const uint8_t* finish(flatbuffers::FlatBufferBuilder&, uint64_t& size, bool& ok) override
    {
        size = 0;
        ok = false;
        if (!_copied) {
            logMessage(LogLevel::error, kGranuleSource, "Granule {} refused: {}", shown(_granule.dataId), _why);
            return nullptr;
        }
        // The index may still refuse the granule, and the data store never forgets:
        // the granule is indexed first and its values stored only once it is in.
        // Whoever hears of a new granule looks for its values at once, so the
        // index's announcement is held back until they are stored.
        GranulesIndex& index = _engine.localIndex.index;
        std::optional<std::pair<uint64_t, uint32_t>> added;
        bool indexed = false;
        {
            // Put back however the index returns: the stand-in points into this frame.
            AnnouncementHeld held(index.onGranuleAdded);
            index.onGranuleAdded = [&added](uint64_t granuleId, uint32_t collectionId) {
                added.emplace(granuleId, collectionId);
            };
            indexed = index.addGranule(_granule);
        }
        if (!indexed)
            return nullptr; // the index has logged why
        auto replaced = heldValues();
        _store.storeFields(_uri, _fields);
        if (added && index.onGranuleAdded)
            index.onGranuleAdded(added->first, added->second);
        release(std::move(replaced));
        ok = true;
        return nullptr;
    }

private:
    using Held = std::shared_ptr<std::vector<ImageHandle>>;

    // The values the push replaces, held so that they are not freed between
    // two frames (unmapping a large block takes tens of milliseconds).
    Held heldValues()
    {
        auto held = std::make_shared<std::vector<ImageHandle>>();
        for (const auto& [field, bucket] : _fields) {
            BucketInfo info;
            bool found = false;
            if (_store.hasData(_uri, field)) {
                if (ImageHandle values = _store.getData(_uri, {field}, info, found); values != nullptr && found)
                    held->push_back(std::move(values));
            }
        }
        return held;
    }

    // Frees them on the command worker; here when it takes no job.
    void release(Held held)
    {
        if (held->empty())
            return;
        Job job("releaseReplacedValues", [held](const std::string&) { held->clear(); });
        std::string id;
        if (!_engine.commandWorkers.addJob(job, id))
            held->clear();
    }

    Engine& _engine;
    IDataStore& _store;
    GranuleMetadata _granule;
    const std::string _uri;
    FieldStorage _fields;
    const std::vector<ValuesCopy> _copies;
    bool _copied = false;
    std::string _why{"its values could not be copied"};
};

} // namespace

const uint8_t* CommandGrunt::addCollection(const API::AddCollection* payload, bool& ok)
{
    ok = false;
    CollectionCfg cfg;
    if (_engine == nullptr || payload == nullptr || !apiToCollectionCfg(payload->collection(), cfg))
        return nullptr;
    // The store keeps the first registration of an id.
    _engine->metadataMediator.registerCollection(apiToLocalCollectionId(*payload->collection()->id()), cfg, {});
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::addVariable(const API::AddVariable* payload, bool& ok)
{
    ok = false;
    VariableCfg cfg;
    if (_engine == nullptr || payload == nullptr || payload->id() == nullptr ||
        !apiToVariableCfg(payload->variable(), cfg))
        return nullptr;
    const API::RenderableId& id = *payload->id();
    // The catalogue files the variable under one id and the rendering under the
    // other: two ids would leave a rendering without variable.
    if (id.variableId() != payload->variable()->id()) {
        logMessage(LogLevel::error, kSource, "Variable refused: id {} in its renderable id, {} in the variable",
                   id.variableId(), payload->variable()->id());
        return nullptr;
    }
    IMetadataStore* store = _engine->metadataMediator.metadataStore();
    if (store == nullptr) {
        logMessage(LogLevel::error, kSource, "No local metadata store to add the variable to");
        return nullptr;
    }
    const CollectionId collection = apiToLocalCollectionId(id);
    store->addVariable(collection, id.variableId(), cfg); // a refusal is logged by the store; the rest goes on
    _engine->collectionsControl.model.buildEntries({collection});

    auto rendering = std::make_unique<RenderingCfg>();
    rendering->id = RenderableId(false, collection.sourceId, collection.collectionId, 0, 0, id.variableId());
    if (_engine->renderingControl.model.registerCfg(rendering.get()))
        rendering.release(); // the model owns it now; a configuration already held stays
    ok = true;
    return nullptr;
}

std::unique_ptr<ILongCommand> CommandGrunt::prepareAddGranule(const API::AddGranule* payload)
{
    if (_engine == nullptr || payload == nullptr)
        return nullptr;
    GranuleMetadata granule;
    std::string why;
    if (!apiToGranuleMetadata(payload->granule(), granule, why)) {
        if (!why.empty())
            logMessage(LogLevel::error, kGranuleSource, "Granule refused: {}", why);
        return nullptr;
    }
    logGranule(granule);
    if (granule.resolutions.empty()) {
        logMessage(LogLevel::error, kGranuleSource, "No URI provided in the metadata of the granule to add");
        return nullptr;
    }
    IDataStore* store = _engine->dataMediator.dataStore();
    if (store == nullptr) {
        logMessage(LogLevel::error, kGranuleSource, "No data store to add the granule to");
        return nullptr;
    }
    std::string uri = granule.resolutions.front().uri;
    FieldStorage fields;
    std::vector<ValuesCopy> copies;
    if (!readGranuleData(payload->data(), *store, uri, fields, copies, why)) {
        if (!why.empty())
            logMessage(LogLevel::error, kGranuleSource, "Granule {} refused: {}", shown(granule.dataId), why);
        return nullptr;
    }
    return std::make_unique<GranulePush>(*_engine, *store, std::move(granule), std::move(uri), std::move(fields),
                                         std::move(copies));
}

const uint8_t* CommandGrunt::addGranule(const API::AddGranule* payload, bool& ok)
{
    flatbuffers::FlatBufferBuilder unused;
    uint64_t size = 0;
    return runWhole(prepareAddGranule(payload), unused, size, ok);
}

} // namespace Vorlanex
