/*
 * Answers the rendering commands: it lists what the engine renders, and it reads or replaces a
 * renderable's rendering configuration. Each handler clears ok first and returns a null pointer
 * when the engine or payload is missing, so a caller sees failure unless a later step sets ok.
 * Replies are built in the caller's flatbuffer builder and closed by finishReply, which fills size
 * and ok. Set commands build no reply and only report ok. Both configuration handlers look the
 * configuration up through registeredCfg, so a granule that borrows its collection's configuration
 * counts as having none.
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "protocol/ApiConversions.h"
#include "protocol/ApiReaders.h"
#include "protocol/ReplyBuffer.h"
#include "runtime/Log.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

// A listed renderable names its granule's source, a collection object its
// collection's.
API::RenderableId toListedId(const RenderableId& id)
{
    // For example, a granule-level id with granule source 4 and collection source 2 is listed
    // under source 4, while a collection-level id with the same values is listed under source 2.
    const uint32_t source = id.granuleLevel ? id.granuleSourceId : id.collectionSourceId;
    return API::RenderableId(id.granuleLevel, API::CollectionId(source, id.collectionId), id.granuleId,
                             id.variableId);
}

// The configuration registered under exactly this key: a granule's own, or a
// collection variable's. A granule drawn with its collection's configuration
// has none of its own.
RenderingCfg* registeredCfg(const RenderingControlModel& model, const RenderableId& id)
{
    if (!id.granuleLevel)
        return model.collectionCfg({id.collectionSourceId, id.collectionId, id.variableId});
    bool found = false;
    RenderingCfg* cfg = model.getCfg(id.collection(), id.granuleSourceId, id.granuleId, id.variableId, found);
    // getCfg can hand back a configuration whose id is not granule level, which is the
    // collection's. That one is rejected here, so callers never change a shared collection
    // configuration through a granule id.
    return cfg != nullptr && cfg->id.granuleLevel ? cfg : nullptr;
}

// Everything but the rendered flag, the id and the callback.
void applyCfg(const RenderingCfg& from, RenderingCfg& to)
{
    // The three values are saved before the whole-object assignment and put back after it, so the
    // target keeps its key in the model, its visibility and the listener that forwards its
    // notifications.
    const bool rendered = to.rendered;
    const RenderableId id = to.id;
    RenderingCfg::ChangeCallback callback = std::move(to.changeCallback);
    to = from;
    to.rendered = rendered;
    to.id = id;
    to.changeCallback = std::move(callback);
}

flatbuffers::Offset<API::RenderingCfg> toApiRenderingCfg(flatbuffers::FlatBufferBuilder& builder,
                                                          const RenderingCfg& cfg)
{
    const API::Color color(cfg.color.r, cfg.color.g, cfg.color.b);
    const API::RenderableId id = toApiRenderableId(cfg.id);
    // Any method numbered above RenderRGB goes on the wire as RenderRaster.
    const uint8_t method = cfg.renderMethod <= RenderRGB ? cfg.renderMethod : uint8_t{RenderRaster};
    // Only the value 1 maps to Bilinear; every other value, unknown ones included, is sent as
    // Nearest.
    const auto interpolation = cfg.interpolation == 1 ? API::Interpolation::Bilinear : API::Interpolation::Nearest;
    return API::CreateRenderingCfg(builder, cfg.rendered, cfg.logScale, cfg.min, cfg.max, cfg.opacity, cfg.zIndex,
                                   &color, builder.CreateString(cfg.colormap), method, cfg.particlesCount,
                                   cfg.particlesTTL, cfg.streamlineLength, cfg.streamlineSpring, &id, interpolation);
}

} // namespace

const uint8_t* CommandGrunt::listRenderables(flatbuffers::FlatBufferBuilder& builder, uint64_t& size, bool& ok)
{
    ok = false;
    if (_engine == nullptr)
        return nullptr;
    // uris and ids are filled in the same order, so entry i of one pairs with entry i of the
    // other. A renderable with no requested uri gets an empty string and is not dropped.
    std::vector<flatbuffers::Offset<flatbuffers::String>> uris;
    std::vector<API::RenderableId> ids;
    // Without a render set, the reply still goes out, with two empty vectors.
    if (_engine->renderSet != nullptr) {
        for (const auto& id : *_engine->renderSet) {
            auto uri = _engine->requestedUris.find(id);
            uris.push_back(builder.CreateString(uri == _engine->requestedUris.end() ? std::string() : uri->second));
            ids.push_back(toListedId(id));
        }
    }
    auto reply = API::CreateRenderableListResult(builder, builder.CreateVector(uris),
                                                 builder.CreateVectorOfStructs(ids));
    return finishReply(builder, reply, size, ok);
}

const uint8_t* CommandGrunt::setRenderingCfg(const API::SetRenderingCfg* payload, bool& ok)
{
    ok = false;
    if (_engine == nullptr || payload == nullptr)
        return nullptr;
    // The configuration is parsed into a heap object because, when nothing is registered under its
    // id, the model takes this very object.
    auto sent = std::make_unique<RenderingCfg>();
    std::string why;
    // A refusal with an empty reason is not logged but still fails.
    if (!apiToRenderingCfg(payload->cfg(), *sent, why)) {
        if (!why.empty())
            logMessage(LogLevel::error, kSource, "Rendering configuration refused: {}", why);
        return nullptr;
    }
    RenderingControlModel& model = _engine->renderingControl.model;
    // When a configuration is found, it is updated in place, so every holder of the registered
    // object sees the new values. Reset tells its listeners that anything may have changed, and
    // sent is then freed by its unique_ptr.
    if (RenderingCfg* registered = registeredCfg(model, sent->id)) {
        applyCfg(*sent, *registered);
        registered->notify(RenderingCfgProperty::Reset);
        ok = true;
        return nullptr;
    }
    logMessage(LogLevel::error, kSource,
               "Could not find the true cfg for the renderable, registering the one passed with the command");
    // If registration fails, sent is still owned here and is freed on return.
    if (!model.registerCfg(sent.get())) {
        logMessage(LogLevel::error, kSource, "Could not register the configuration of {}", sent->id);
        return nullptr;
    }
    // The model owns it now, and its callback forwards to the model's.
    sent.release()->notify(RenderingCfgProperty::Reset);
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::getRenderingCfg(flatbuffers::FlatBufferBuilder& builder,
                                             const API::GetRenderingCfg* payload, uint64_t& size, bool& ok)
{
    ok = false;
    if (_engine == nullptr || payload == nullptr || payload->id() == nullptr)
        return nullptr;
    const RenderingCfg* cfg = registeredCfg(_engine->renderingControl.model, apiToRenderableId(*payload->id()));
    logMessage(LogLevel::debug, kSource, "rCfg retrieved from engine: {}", cfg != nullptr);
    // When there is no configuration of its own, including for a granule drawn with its
    // collection's, ok stays false and no reply is built.
    if (cfg == nullptr)
        return nullptr;
    auto wire = toApiRenderingCfg(builder, *cfg);
    logMessage(LogLevel::debug, kSource, "rCfg converted to flatbuffers: {}", true);
    return finishReply(builder, API::CreateRenderingCfgResult(builder, wire), size, ok);
}

} // namespace Vorlanex
