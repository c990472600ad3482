#version 330 core
// Trails of a gridded data set in one colour. Points are places (u, v) of the
// data image; a trail fades from its head (the last point) to its tail.

layout(location = 0) in vec2 position;
layout(location = 1) in float trailIndex;

uniform mat4 mvp;
uniform float alpha0;
uniform float streamlineLength; // points per trail - 1
uniform vec3 fillColor;

uniform sampler2D texture0; // the grid's points on the sphere
uniform vec2 size;      // columns and rows of the lattice
uniform vec2 texelSize; // 1 / size

// The sphere point at a place of the data image, interpolated between the
// lattice points of texture0 (which is sampled with nearest filtering).
vec3 onSphere(vec2 uv)
{
    vec2 lattice = clamp(uv, 0.0, 1.0) * (size - 1.0);
    vec2 first = floor(lattice);
    vec2 last = min(first + 1.0, size - 1.0);
    vec2 f = lattice - first;
    vec3 p00 = textureLod(texture0, (first + 0.5) * texelSize, 0.0).xyz;
    vec3 p10 = textureLod(texture0, (vec2(last.x, first.y) + 0.5) * texelSize, 0.0).xyz;
    vec3 p01 = textureLod(texture0, (vec2(first.x, last.y) + 0.5) * texelSize, 0.0).xyz;
    vec3 p11 = textureLod(texture0, (last + 0.5) * texelSize, 0.0).xyz;
    return normalize(mix(mix(p00, p10, f.x), mix(p01, p11, f.x), f.y));
}

out vec4 vColor;

void main()
{
    gl_Position = mvp * vec4(onSphere(position), 1.0);
    float age = streamlineLength > 0.0 ? trailIndex / streamlineLength : 1.0;
    vColor = vec4(fillColor, alpha0 * age);
}
