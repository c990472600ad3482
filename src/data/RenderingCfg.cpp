/*
 * Assigns the scale fields and announces each real change through the change callback, which may
 * be absent.
 */
#include "data/RenderingCfg.h"

#include "runtime/Log.h"

namespace Vorlanex {

void RenderingCfg::setScale(bool inLogScale, float inMin, float inMax)
{
    // Exact float comparison: any differing bound or flag counts as a change.
    if (inMin == min && inMax == max && inLogScale == logScale)
        return;
    logScale = inLogScale;
    min = inMin;
    max = inMax;
    logMessage(LogLevel::debug, "RenderingCfg", "Scale changed");
    notify(RenderingCfgProperty::Scale);
}

void RenderingCfg::notify(RenderingCfgProperty property)
{
    if (changeCallback)
        changeCallback(this, property);
}

} // namespace Vorlanex
