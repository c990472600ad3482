#pragma once

#include "globe/Pickable.h"
#include "renderers/IPickingRenderer.h"
#include "renderers/IRawRenderer.h"
#include "renderers/IRenderer.h"
#include "renderers/RendererFactory.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

// Stand-ins for the concrete renderers: each one writes what it is asked to do
// into a shared journal, as "bind <name>" and "draw <name> <entity>".
namespace SceneFakes {

struct Journal {
    std::vector<std::string> calls;
    std::vector<std::string> created;
    int destroyed = 0;

    // Only the draws, as "<renderer> <entity>".
    std::vector<std::string> draws() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls)
            if (call.rfind("draw ", 0) == 0)
                out.push_back(call.substr(5));
        return out;
    }
};

// An entity named by its granule id.
class Entity : public Pickable {
public:
    Entity(const Vorlanex::RenderableId& entityId, uint64_t entityFlags) : Pickable(entityId, entityFlags) {}
    void draw(OGL::Context*) override {}
    void drawForPicking(OGL::Context*) override {}
};

inline std::string nameOf(const Pickable* entity)
{
    return entity == nullptr ? std::string("null") : fmt::format("g{}", entity->id.granuleId);
}

template <typename Base>
class Recorder : public Base {
public:
    Recorder(Journal& journal, std::string name) : _journal(journal), _name(std::move(name)) {}
    ~Recorder() override { ++_journal.destroyed; }
    void init(OGL::Context*) override { _journal.calls.push_back("init " + _name); }
    void draw(OGL::Context*, Pickable* entity) override
    {
        _journal.calls.push_back("draw " + _name + " " + nameOf(entity));
    }
    const std::string& name() const { return _name; }

protected:
    Journal& _journal;
    std::string _name;
};

class Colour : public Recorder<IRenderer> {
public:
    using Recorder::Recorder;
    void bind(OGL::Context*, const glm::mat4*, const RenderingState* state) override
    {
        _journal.calls.push_back("bind " + _name);
        lastState = state;
    }
    const RenderingState* lastState = nullptr;
};

class Picking : public Recorder<IPickingRenderer> {
public:
    using Recorder::Recorder;
    void bind(OGL::Context*, const glm::mat4*) override { _journal.calls.push_back("bind " + _name); }
};

class Raw : public Recorder<IRawRenderer> {
public:
    using Recorder::Recorder;
    void bind(OGL::Context*, const glm::mat4*) override { _journal.calls.push_back("bind " + _name); }
};

// Fills the colour table as the real family does: nothing for kind 5, and only
// the globe, RGB rasters and screen quads answer the native mode. Colour
// renderers are named "c<kind>.<mode>", picking "p<index>", raw "r<index>".
class Factory : public RendererFactory {
public:
    explicit Factory(Journal& journal) : _journal(journal) {}
    virtual ~Factory() = default;

    IRenderer* createRenderer(OGL::Context* context, RendererKind kind, ColorMode mode) override
    {
        auto k = static_cast<uint32_t>(kind);
        auto m = static_cast<uint32_t>(mode);
        std::string name = fmt::format("c{}.{}", k, m);
        if (k == 5 || k > 11 || (m == 1 && k < 9)) {
            _journal.created.push_back(name);
            return nullptr;
        }
        return make<Colour>(context, name);
    }
    IPickingRenderer* createPickingRenderer(OGL::Context* context, uint32_t index) override
    {
        return make<Picking>(context, fmt::format("p{}", index));
    }
    IRawRenderer* createRawRenderer(OGL::Context* context, uint32_t index) override
    {
        return make<Raw>(context, fmt::format("r{}", index));
    }

private:
    template <typename Renderer>
    Renderer* make(OGL::Context* context, const std::string& name)
    {
        _journal.created.push_back(name);
        auto* renderer = new Renderer(_journal, name);
        renderer->init(context);
        return renderer;
    }

    Journal& _journal;
};

} // namespace SceneFakes
