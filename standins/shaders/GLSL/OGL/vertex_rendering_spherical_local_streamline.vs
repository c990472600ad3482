#version 330 core
// Trails of a local data set in one colour. Points are longitude and latitude
// in radians; a trail fades from its head (the last point) to its tail.

layout(location = 0) in vec2 position;
layout(location = 1) in float trailIndex;

uniform mat4 mvp;
uniform float alpha0;
uniform float streamlineLength; // points per trail - 1
uniform vec3 fillColor;

out vec4 vColor;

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
    float age = streamlineLength > 0.0 ? trailIndex / streamlineLength : 1.0;
    vColor = vec4(fillColor, alpha0 * age);
}
