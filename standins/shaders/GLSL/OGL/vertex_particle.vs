#version 330 core
// Arrows and wind barbs: one sprite per ground control point. The six vertices
// of a point share its position and data coordinate and differ by their corner
// of the sprite square. The sprite points along the vector of the first two
// channels (eastward, northward) as seen on screen; with several sprites (wind
// barbs) the one for the speed is taken, one sprite per 5 units of speed
// rounded to the nearest, mirrored in the southern hemisphere, where barbs
// stand on the other side of the staff.
// Invalid data, points on the far side of the globe and points behind the
// camera draw nothing.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec2 corner;

uniform mat4 projViewModel;
uniform mat4 invProjViewModel;
uniform vec2 viewport;        // pixels
uniform float arrowTileSize;  // side of a sprite in pixels
uniform vec4 dataLatLon;      // lonMin, latMin, lonMax, latMax in degrees
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform uint meteoConvention; // 1: the sprite points to where the vector comes from

uniform sampler2D texture0; // mask
uniform sampler1D texture1; // sprite rectangles in the atlas: uMin, vMin, uMax, vMax
uniform sampler2D texture3; // data

out vec2 vAtlasCoord;
out float vSpeed;

vec2 screenDirection(vec4 centre, vec3 towards)
{
    vec4 moved = projViewModel * vec4(position + 0.001 * towards, 1.0);
    vec2 direction = (moved.xy / moved.w - centre.xy / centre.w) * viewport;
    return dot(direction, direction) > 1e-12 ? normalize(direction) : vec2(0.0);
}

void main()
{
    vec4 centre = projViewModel * vec4(position, 1.0);
    vec2 vector = (textureLod(texture3, texCoord, 0.0) * glFactor * scaleFactor + offset).xy;
    vSpeed = length(vector);
    vAtlasCoord = vec2(0.0);
    // The camera in model space: what the inverse matrix makes of (0, 0, 1, 0).
    vec4 eye = invProjViewModel * vec4(0.0, 0.0, 1.0, 0.0);
    bool farSide = dot(position, eye.xyz / eye.w) < 1.0;
    if (textureLod(texture0, texCoord, 0.0).r < 0.5 || centre.w <= 0.0 || farSide) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }

    vec3 east = cross(vec3(0.0, 0.0, 1.0), position);
    east = dot(east, east) > 1e-12 ? normalize(east) : vec3(0.0, 1.0, 0.0);
    vec3 north = cross(position, east);
    vec2 up = vector.x * screenDirection(centre, east) + vector.y * screenDirection(centre, north);
    if (meteoConvention == 1u)
        up = -up;
    up = dot(up, up) > 1e-12 ? normalize(up) : vec2(0.0, 1.0);
    vec2 right = vec2(up.y, -up.x);
    vec2 pixels = (corner.x * right + corner.y * up) * arrowTileSize * 0.5;
    gl_Position = centre + vec4(pixels / viewport * 2.0 * centre.w, 0.0, 0.0);

    int sprites = textureSize(texture1, 0);
    int sprite = clamp(int(floor(vSpeed / 5.0 + 0.5)), 0, sprites - 1);
    vec4 rect = texelFetch(texture1, sprite, 0);
    // The top row of a sprite picture is its tip.
    float across = sprites > 1 && position.z < 0.0 ? -corner.x : corner.x;
    vAtlasCoord = vec2(mix(rect.x, rect.z, across * 0.5 + 0.5), mix(rect.w, rect.y, corner.y * 0.5 + 0.5));
}
