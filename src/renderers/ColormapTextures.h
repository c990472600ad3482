#pragma once

#include <map>
#include <string>

namespace OGL {
class Context;
class Texture;
}

namespace Vorlanex {
class ColormapManager;
}

// One 1-D texture per colormap name, made on first use and kept for the life of
// the scene.
class ColormapTextures {
public:
    explicit ColormapTextures(Vorlanex::ColormapManager* manager = nullptr) : colormaps(manager) {}
    // Destroys the textures (GL context current).
    ~ColormapTextures();
    ColormapTextures(const ColormapTextures&) = delete;
    ColormapTextures& operator=(const ColormapTextures&) = delete;

    // Makes the texture of a colormap the manager knows; false otherwise.
    bool add(OGL::Context* context, const std::string& name);
    // The cached texture of name, made when the manager knows it; otherwise the
    // texture whose name sorts first, or null when the cache is empty.
    OGL::Texture* find(OGL::Context* context, const std::string& name);

    Vorlanex::ColormapManager* colormaps = nullptr; // not owned
    std::map<std::string, OGL::Texture*> textures;   // owned
};
