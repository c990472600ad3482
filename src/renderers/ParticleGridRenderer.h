#pragma once

#include "gl/Context.h"
#include "globe/DataSet.h"
#include "renderers/ParticleGrid.h"

#include <memory>

// What the four arrow and wind-barb renderers share: each owns one particle
// grid of its mode and forwards to it. The base's own program is not used.
template <typename Base, int GridMode>
class ParticleGridRenderer : public Base {
public:
    void init(OGL::Context* context) override
    {
        _grid = std::make_unique<ParticleGrid>();
        _grid->init(context, GridMode);
    }

    // The matrix is not used: the grid takes the context's transforms.
    void bind(OGL::Context* context, const glm::mat4* /*mvp*/, const RenderingState* state) override
    {
        context->setDepthMask(false);
        if (_grid)
            _grid->bind(context, state);
    }

    // The entity is a DataSet with its VectorFieldData.
    void draw(OGL::Context* context, Pickable* entity) override
    {
        if (_grid)
            _grid->draw(context, dynamic_cast<DataSet*>(entity));
    }

    ParticleGrid* grid() const { return _grid.get(); }

private:
    std::unique_ptr<ParticleGrid> _grid;
};
