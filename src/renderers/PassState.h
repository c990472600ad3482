#pragma once

namespace OGL {
class Context;
}

// The GL state a renderer's bind starts with: blend function source alpha, one
// minus source alpha; blending on or off; depth writes on or off. Only the
// globe writes depth: data drawn over it must not hide each other.
void setPassState(OGL::Context* context, bool blending, bool depthWrites);
