/*
 * Issues draw calls from the draw mode's settings: mode 0 draws arrays, mode 1 draws indices from
 * offset 0 of the bound element buffer, and any other mode draws nothing.
 */
#include "gl/ogl3/DrawModeGL3.h"

#include "gl/ogl3/EnumTranslation.h"

namespace OGL3 {

void DrawModeGL3::draw()
{
    if (mode == 0)
        glDrawArrays(OGL3::primitive(primitive), 0, count);
    else if (mode == 1)
        glDrawElements(OGL3::primitive(primitive), count, componentType(indexType), nullptr);
}

void DrawModeGL3::drawWithFeedback()
{
    // Capture runs in points, so the drawn primitive must be points as well.
    glBeginTransformFeedback(GL_POINTS);
    draw();
    glEndTransformFeedback();
}

void DrawModeGL3::drawRange(int first, int rangeCount)
{
    if (mode == 0)
        glDrawArrays(OGL3::primitive(primitive), first, rangeCount);
}

} // namespace OGL3
