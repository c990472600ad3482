#version 330 core
// A line of constant width in pixels. Every point of the line comes as four
// vertices (two at the caps): each is pushed sideways from its point,
// perpendicular to its own segment as seen on screen.

layout(location = 0) in vec3 position; // this vertex's point
layout(location = 1) in vec3 previous; // the point before it
layout(location = 2) in vec3 next;     // the point after it
layout(location = 3) in vec2 side;     // x: -1 starts a segment, 1 ends it; the sign of y: which side
layout(location = 4) in float value;

uniform mat4 mvp;
uniform float thickness; // pixels
uniform vec2 viewport;   // pixels

vec2 toPixels(vec4 clip)
{
    return clip.xy / clip.w * viewport * 0.5;
}

void main()
{
    vec4 current = mvp * vec4(position, 1.0);
    vec4 other = mvp * vec4(side.x < 0.0 ? next : previous, 1.0);
    vec2 along = side.x < 0.0 ? toPixels(other) - toPixels(current) : toPixels(current) - toPixels(other);
    if (current.w <= 0.0 || other.w <= 0.0 || dot(along, along) < 1e-12)
        along = vec2(1.0, 0.0);
    vec2 normal = normalize(vec2(-along.y, along.x));
    vec2 shift = normal * sign(side.y) * thickness * 0.5;
    gl_Position = current + vec4(shift / (viewport * 0.5) * current.w, 0.0, 0.0);
}
