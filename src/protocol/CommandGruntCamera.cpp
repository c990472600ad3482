/*
 * Carries out the camera and selection requests. Each method checks its payload and the engine's
 * map view or catalogue model, acts on them and reports success through ok. All but getVariableId
 * return null, as they have no reply. Positions are brought into range before the view sees them:
 * longitude is wrapped and latitude clamped. The two label-based requests share one scan of the
 * catalogue model, which compares both labels exactly.
 */
#include "protocol/CommandGrunt.h"

#include "engine/Engine.h"
#include "engine/IMapView.h"
#include "protocol/LogText.h"
#include "protocol/ReplyBuffer.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vorlanex {

namespace {

const std::string kSource{"Command grunt"};

// Longitude into [-180, 180): 190 is -170, -190 is 170.
float wrapLongitude(float lon)
{
    // std::fmod keeps the sign of its first argument, so -190 gives fmod(-10, 360) = -10; the next
    // line lifts that to 350 and the shift makes it 170. For 190, fmod(370, 360) = 10, then -170.
    double wrapped = std::fmod(static_cast<double>(lon) + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    float out = static_cast<float>(wrapped - 180.0);
    // Rounding back to float may land on the excluded end.
    return out >= 180.f ? -180.f : out;
}

// Hands logText the string's bytes with its stored length, so the whole label reaches it,
// including any zero bytes inside.
std::string text(const flatbuffers::String* value)
{
    return logText(reinterpret_cast<const uint8_t*>(value->data()), value->size());
}

// The first catalogue entry, in VariableId order, with both labels; null when none.
const std::pair<const VariableId, CatalogueEntry>* findByLabels(const CollectionsControlModel& model,
                                                                const flatbuffers::String* collectionLabel,
                                                                const flatbuffers::String* variableLabel)
{
    std::string_view collection(collectionLabel->data(), collectionLabel->size());
    std::string_view variable(variableLabel->data(), variableLabel->size());
    // The comparison is exact and case-sensitive and runs on views over the request's bytes
    // without copying them; the first hit ends the scan.
    for (const auto& entry : model.entries) {
        if (entry.second.collectionLabel == collection && entry.second.variableLabel == variable)
            return &entry;
    }
    return nullptr;
}

} // namespace

const uint8_t* CommandGrunt::resetCamera(bool& ok)
{
    // A missing renderer makes the command fail rather than pass silently, and the camera is left
    // untouched.
    ok = _engine->renderer != nullptr;
    if (ok)
        _engine->renderer->resetCamera();
    return nullptr;
}

const uint8_t* CommandGrunt::zoom(bool in, bool& ok)
{
    IMapView* view = _engine->renderer;
    ok = view != nullptr;
    if (!ok)
        return nullptr;
    // The view tells the engine when the ground resolution changed.
    if (in)
        view->zoomIn();
    else
        view->zoomOut();
    return nullptr;
}

const uint8_t* CommandGrunt::setAltitude(const API::SetAltitude* payload, bool& ok)
{
    ok = false;
    IMapView* view = _engine->renderer;
    // NaN and infinities are refused here; each early return leaves ok false, as the line above
    // set it.
    if (payload == nullptr || view == nullptr || !std::isfinite(payload->altitude()))
        return nullptr;
    // The view keeps the camera within its range.
    view->setAltitude(payload->altitude());
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::lookAt(const API::LookAt* payload, bool& ok)
{
    ok = false;
    IMapView* view = _engine->renderer;
    if (payload == nullptr || view == nullptr || !std::isfinite(payload->lon()) || !std::isfinite(payload->lat()))
        return nullptr;
    // Latitude is clamped rather than wrapped: 95 becomes 90 and -100 becomes -90, while a
    // longitude of 190 becomes -170.
    view->lookAtLonLat(wrapLongitude(payload->lon()), std::clamp(payload->lat(), -90.f, 90.f));
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::selectVariable(const API::SelectVariable* payload, bool& ok)
{
    ok = false;
    if (payload == nullptr || payload->id() == nullptr)
        return nullptr;
    // Only the source, collection and variable parts of the renderable id pick the variable.
    const API::RenderableId* id = payload->id();
    logMessage(LogLevel::debug, kSource, "Job received: select variable {} [{}]", payload->selected(),
               payload->exclusive());
    // An unknown variable is logged by the model and changes nothing.
    _engine->collectionsControl.model.setSelected(
        VariableId(id->collection().sourceId(), id->collection().collectionId(), id->variableId()),
        payload->selected(), payload->exclusive());
    // Set even when the model did not know the variable, so ok here means only that the request
    // was well formed.
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::selectVariableByLabel(const API::SelectVariableByLabel* payload, bool& ok)
{
    ok = false;
    if (payload == nullptr || payload->collectionLabel() == nullptr || payload->variableLabel() == nullptr)
        return nullptr;
    CollectionsControlModel& model = _engine->collectionsControl.model;
    const auto* found = findByLabels(model, payload->collectionLabel(), payload->variableLabel());
    // With no match the command fails, ok stays false and both labels are logged through text.
    if (found == nullptr) {
        logMessage(LogLevel::error, kSource, "Could not find a variable labelled \"{}\" for collection \"{}\"",
                   text(payload->variableLabel()), text(payload->collectionLabel()));
        return nullptr;
    }
    logMessage(LogLevel::debug, kSource, "Job received: select variable {} [{}]", payload->selected(),
               payload->exclusive());
    // A copy: the selection callbacks may reach the catalogue again.
    VariableId id = found->first;
    model.setSelected(id, payload->selected(), payload->exclusive());
    ok = true;
    return nullptr;
}

const uint8_t* CommandGrunt::getVariableId(flatbuffers::FlatBufferBuilder& builder,
                                           const API::GetVariableId* payload, uint64_t& size, bool& ok)
{
    ok = false;
    if (payload == nullptr || payload->collectionLabel() == nullptr || payload->variableLabel() == nullptr)
        return nullptr;
    // No source has the id 0: the zero id says that nothing matched.
    VariableId id;
    if (const auto* found =
            findByLabels(_engine->collectionsControl.model, payload->collectionLabel(), payload->variableLabel()))
        id = found->first;
    // A reply is built whether or not the labels matched, so ok comes from finishReply alone and a
    // miss shows as all-zero ids, not as a failure. The flag and the granule field are false and 0
    // in every reply.
    API::RenderableId apiId(false, API::CollectionId(id.collection.sourceId, id.collection.collectionId), 0,
                            id.variableId);
    const uint8_t* result = finishReply(builder, API::CreateRenderableIdResult(builder, &apiId), size, ok);
    logMessage(LogLevel::debug, kSource, "Result built");
    return result;
}

} // namespace Vorlanex
