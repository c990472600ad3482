/*
 * Caches one 1-D RGB texture per colormap name, built from the manager's colours on first request
 * and destroyed with the cache. find falls back first to add, then to the first cached texture, so
 * a caller gets some texture whenever any was made.
 */
#include "renderers/ColormapTextures.h"

#include "data/Colormap.h"
#include "engine/ColormapManager.h"
#include "gl/Context.h"
#include "gl/Texture.h"

// The colours go to GL as packed RGB bytes.
static_assert(sizeof(Vorlanex::Colormap::value_type) == 3);

ColormapTextures::~ColormapTextures()
{
    for (auto& [name, texture] : textures) {
        texture->destroy();
        delete texture;
    }
}

bool ColormapTextures::add(OGL::Context* context, const std::string& name)
{
    // Already made: true, without asking the manager again.
    if (textures.count(name) != 0)
        return true;
    Vorlanex::Colormap colours;
    if (colormaps == nullptr || context == nullptr || !colormaps->getColormap(name, colours) || colours.empty())
        return false;
    OGL::Texture* texture = context->createTexture(0);
    texture->create();
    // The width is the colour count, at three unsigned bytes per texel.
    texture->allocate1D(static_cast<int>(colours.size()), 3, OGL::ComponentType::UnsignedByte, colours.data());
    texture->setWrap(OGL::WrapMode::ClampToEdge);
    textures[name] = texture;
    return true;
}

OGL::Texture* ColormapTextures::find(OGL::Context* context, const std::string& name)
{
    auto cached = textures.find(name);
    if (cached != textures.end())
        return cached->second;
    if (add(context, name))
        return textures[name];
    // An unknown name gets the texture whose name sorts first.
    return textures.empty() ? nullptr : textures.begin()->second;
}
