#version 330 core
// Trails of a local data set coloured by the speed under each point through
// the colormap. Points are longitude and latitude in radians inside bbox; a
// trail fades from its head (the last point) to its tail.

layout(location = 0) in vec2 position;
layout(location = 1) in float trailIndex;

uniform mat4 mvp;
uniform float alpha0;
uniform float streamlineLength; // points per trail - 1
uniform vec4 bbox;              // west, north, east, south in radians
uniform float bboxYInverted;    // -1: the first data row is the north edge
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform vec2 range;

uniform sampler2D texture0; // data
uniform sampler1D texture1; // colormap

out vec4 vColor;

vec3 colormap(float t)
{
    float n = float(textureSize(texture1, 0));
    return textureLod(texture1, (clamp(t, 0.0, 1.0) * (n - 1.0) + 0.5) / n, 0.0).rgb;
}

void main()
{
    float c = cos(position.y);
    gl_Position = mvp * vec4(c * cos(position.x), c * sin(position.x), sin(position.y), 1.0);

    float u = (position.x - bbox.x) / (bbox.z - bbox.x);
    float v = bboxYInverted < 0.0 ? (bbox.y - position.y) / (bbox.y - bbox.w)
                                  : (position.y - bbox.w) / (bbox.y - bbox.w);
    vec2 vector = (textureLod(texture0, vec2(u, v), 0.0) * glFactor * scaleFactor + offset).xy;
    float span = range.y - range.x;
    float t = span != 0.0 ? (length(vector) - range.x) / span : 0.0;
    float age = streamlineLength > 0.0 ? trailIndex / streamlineLength : 1.0;
    vColor = vec4(colormap(t), alpha0 * age);
}
