#version 330 core
// An edit handle: a square of arrowTileSize pixels centred on the point position.

layout(location = 0) in vec2 corner; // -1 or 1 on each axis

uniform mat4 mvp;
uniform vec2 viewport; // pixels
uniform vec3 position;
uniform float arrowTileSize;

void main()
{
    vec4 centre = mvp * vec4(position, 1.0);
    gl_Position = centre + vec4(corner * arrowTileSize / viewport * centre.w, 0.0, 0.0);
}
