#pragma once

#include "engine/DummyMetadataStore.h"
#include "engine/Engine.h"
#include "engine/IMapView.h"
#include "engine/InMemoryDataStore.h"
#include "engine/PluginsLoaderImpl.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::TestSupport {

// The 3-D view as the data road asks it: a fixed viewport and camera, and the
// renderables a test declares shown.
class FakeMapView : public IMapView {
public:
    int viewportWidth() const override { return width; }
    int viewportHeight() const override { return height; }
    float metersPerPixel() const override { return mpp; }
    uint32_t maxTextureSize() const override { return maxTexture; }
    bool shownResolution(const RenderableId& id, bool& isDataSet, float& resolution) const override
    {
        std::lock_guard lock(_mutex);
        auto found = _shown.find(id);
        if (found == _shown.end())
            return false;
        isDataSet = found->second.first;
        resolution = found->second.second;
        return true;
    }

    void resetCamera() override { calls.push_back("resetCamera"); }
    void zoomIn() override { calls.push_back("zoomIn"); }
    void zoomOut() override { calls.push_back("zoomOut"); }
    void setAltitude(float metres) override { calls.push_back(fmt::format("setAltitude {}", metres)); }
    void lookAtLonLat(float longitude, float latitude) override
    {
        calls.push_back(fmt::format("lookAt {} {}", longitude, latitude));
    }

    void show(const RenderableId& id, bool isDataSet, float resolution)
    {
        std::lock_guard lock(_mutex);
        _shown[id] = {isDataSet, resolution};
    }

    int width = 300;
    int height = 400;
    float mpp = 3.f;
    uint32_t maxTexture = 8192;
    // The camera moves asked, in order, as text.
    std::vector<std::string> calls;

private:
    mutable std::mutex _mutex;
    std::map<RenderableId, std::pair<bool, float>> _shown;
};

// What the application hands Engine::init: the view, the local stores and the
// plug-in loader.
struct EngineServices {
    void init(Engine& engine) { engine.init(&view, &metadata, &store, &loader, nullptr); }

    FakeMapView view;
    DummyMetadataStore metadata;
    InMemoryDataStore store;
    PluginsLoaderImpl loader;
};

} // namespace Vorlanex::TestSupport
