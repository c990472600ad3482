#pragma once

#include <string>

// Where the 3-D view finds its files; filled by the application under the
// workspace. The directories end with a separator.
struct RendererResources {
    // The workspace's "GLSL" directory; the shader files are in its "OGL" directory.
    std::string shadersDir;
    std::string windBarbsDir;
    std::string arrowsDir;
    // The globe image.
    std::string worldMapPath;
};
