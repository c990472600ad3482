#pragma once

#include "renderers/IRawRenderer.h"
#include "renderers/ProgramHolder.h"

// Base of the raw renderers: values or positions written for read-back.
class RawImpl : public IRawRenderer {
protected:
    ProgramHolder _program;
};
