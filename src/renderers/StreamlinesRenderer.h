#pragma once

#include "gl/Context.h"
#include "gl/DrawMode.h"
#include "gl/Mesh.h"
#include "gl/VertexArrayObject.h"
#include "globe/DataSet.h"
#include "renderers/PassState.h"
#include "renderers/ProgramHolder.h"
#include "renderers/RenderingState.h"
#include "renderers/StreamlinesData.h"
#include "runtime/FrameRequests.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

// What the four streamline renderers share: their trail program, a draw mode
// of indexed lines and the state of their last bind. Each frame a data set is
// drawn and a step is due (StreamlinesData::stepDue), its particles are
// re-seeded and advanced by the renderer's physics, then its trails drawn from
// the buffer just written, which becomes the current one; otherwise the
// trails are drawn as they are. The base's own program member holds the trail
// program.
template <typename Base>
class StreamlinesRenderer : public Base {
public:
    void bind(OGL::Context* context, const glm::mat4* mvp, const RenderingState* state) override
    {
        context->setDepthMask(false);
        _state = state;
        this->_program.use();
        this->_program.set(this->_program.location("mvp"), mvp);
        this->_program.unuse();
    }

protected:
    void createTrailProgram(OGL::Context* context, const std::string& vertexFile)
    {
        this->_program.create(context, vertexFile, "fragment_color_alpha.fs");
        _drawMode.reset(context->createDrawMode());
        _drawMode->mode = 1;
        _drawMode->primitive = OGL::Primitive::Lines;
        _drawMode->indexType = OGL::ComponentType::UnsignedInt;
        _drawMode->count = 0;
    }

    // The data set and its streamlines when this renderer can draw them.
    StreamlinesData* drawableData(DataSet* dataSet) const
    {
        if (dataSet == nullptr || !dataSet->streamlinesData || !dataSet->streamlinesData->drawable() ||
            !this->_program.valid() || _state == nullptr || !dataSet->mesh ||
            dataSet->mesh->textures.count(0) == 0 || dataSet->mesh->textures.count(1) == 0)
            return nullptr;
        return dataSet->streamlinesData.get();
    }

    // advance (re-seeding and physics) when a step is due, then the trails
    // with the uniforms and textures setUniforms gives.
    template <typename Advance, typename SetUniforms>
    void animate(OGL::Context* context, StreamlinesData& data, Advance advance, SetUniforms setUniforms)
    {
        const bool due = data.stepDue();
        if (due)
            advance();
        drawTrails(context, data, due, setUniforms);
        // They move on by themselves: a resting window draws their next step.
        Vorlanex::FrameRequests::instance().requestAt(data.nextStepTime());
    }

    // The trails of the buffer just written when they advanced (the two
    // position buffers then swap), else of the current one.
    template <typename SetUniforms>
    void drawTrails(OGL::Context* context, StreamlinesData& data, bool advanced, SetUniforms setUniforms)
    {
        const uint32_t shown = advanced ? data.next : data.current;
        _drawMode->count = static_cast<int>(data.indexCount);
        setPassState(context, true, false);
        this->_program.bind(context);
        this->_program.setNamed("alpha0", _state->opacity);
        this->_program.setNamed("streamlineLength", static_cast<float>(data.streamlineLength - 1));
        setUniforms();
        data.renderVaos[shown]->bind();
        if (_drawMode->count > 0)
            _drawMode->draw();
        data.renderVaos[shown]->unbind();
        this->_program.unuse();
        context->setCapability(OGL::Context::Blending, false);
        if (advanced)
            std::swap(data.current, data.next);
    }

    // The data set's first channels, the others 0.
    static glm::vec4 leading(const std::vector<float>& values, uint32_t channels)
    {
        glm::vec4 result(0.f);
        for (uint32_t i = 0; i < std::min<size_t>({channels, values.size(), 4}); ++i)
            result[static_cast<glm::length_t>(i)] = values[i];
        return result;
    }

    std::unique_ptr<OGL::DrawMode> _drawMode;
    const RenderingState* _state = nullptr;
};
