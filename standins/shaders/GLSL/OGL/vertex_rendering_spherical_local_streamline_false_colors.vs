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

// The camera in model space, from the matrix alone: the point that mvp sends
// to (0, 0, z, 0).
vec3 eyeOf(mat4 m)
{
    vec4 r0 = vec4(m[0][0], m[1][0], m[2][0], m[3][0]);
    vec4 r1 = vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
    vec4 r3 = vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
    vec3 c13 = cross(r1.xyz, r3.xyz);
    vec3 c30 = cross(r3.xyz, r0.xyz);
    vec3 c01 = cross(r0.xyz, r1.xyz);
    return -(r0.w * c13 + r1.w * c30 + r3.w * c01) / dot(r0.xyz, c13);
}

// A point of the far side of the globe goes beyond the far plane, so that a
// trail hidden by the globe is clipped away before it is rasterised.
vec4 place(vec3 point)
{
    vec4 clip = mvp * vec4(point, 1.0);
    if (dot(point, eyeOf(mvp)) < 1.0)
        clip.z = 2.0 * abs(clip.w);
    return clip;
}

void main()
{
    float c = cos(position.y);
    gl_Position = place(vec3(c * cos(position.x), c * sin(position.x), sin(position.y)));

    float u = (position.x - bbox.x) / (bbox.z - bbox.x);
    float v = bboxYInverted < 0.0 ? (bbox.y - position.y) / (bbox.y - bbox.w)
                                  : (position.y - bbox.w) / (bbox.y - bbox.w);
    vec2 vector = (textureLod(texture0, vec2(u, v), 0.0) * glFactor * scaleFactor + offset).xy;
    float span = range.y - range.x;
    float t = span != 0.0 ? (length(vector) - range.x) / span : 0.0;
    float age = streamlineLength > 0.0 ? trailIndex / streamlineLength : 1.0;
    vColor = vec4(colormap(t), alpha0 * age);
}
