#version 330 core
// One great-circle arc from p0 to p1: vertex t (0 to 1) is placed at that
// fraction of the arc. A vertex with an edge (-1 or 1) is pushed sideways on
// screen to that edge of a band of `thickness` pixels; without the edge
// attribute (a plain line strip) or without a thickness it stays on the arc.

layout(location = 0) in float parameter;
layout(location = 1) in float edge;

uniform mat4 mvp;
uniform vec3 p0;
uniform vec3 p1;
uniform float thickness; // pixels
uniform vec2 viewport;   // pixels

vec3 arcPoint(float t)
{
    vec3 a = normalize(p0);
    vec3 b = normalize(p1);
    float angle = acos(clamp(dot(a, b), -1.0, 1.0));
    float s = sin(angle);
    return s > 1e-4 ? (sin((1.0 - t) * angle) * a + sin(t * angle) * b) / s
                    : normalize(mix(a, b, t) + vec3(1e-9));
}

void main()
{
    vec4 clip = mvp * vec4(arcPoint(parameter), 1.0);
    if (edge != 0.0 && thickness > 0.0 && viewport.x > 0.0 && viewport.y > 0.0 && clip.w > 0.0) {
        vec4 ahead = mvp * vec4(arcPoint(min(parameter + 0.01, 1.0)), 1.0);
        vec4 behind = mvp * vec4(arcPoint(max(parameter - 0.01, 0.0)), 1.0);
        vec2 along = (ahead.xy / ahead.w - behind.xy / behind.w) * viewport;
        if (ahead.w > 0.0 && behind.w > 0.0 && dot(along, along) > 1e-12) {
            vec2 normal = normalize(vec2(-along.y, along.x));
            clip.xy += normal * edge * thickness / viewport * clip.w;
        }
    }
    gl_Position = clip;
}
