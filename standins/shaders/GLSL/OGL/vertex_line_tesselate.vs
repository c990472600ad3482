#version 330 core
// One great-circle arc from p0 to p1: vertex t (0 to 1) of the strip is
// placed at that fraction of the arc.

layout(location = 0) in float parameter;

uniform mat4 mvp;
uniform vec3 p0;
uniform vec3 p1;

void main()
{
    vec3 a = normalize(p0);
    vec3 b = normalize(p1);
    float angle = acos(clamp(dot(a, b), -1.0, 1.0));
    float s = sin(angle);
    vec3 point = s > 1e-4 ? (sin((1.0 - parameter) * angle) * a + sin(parameter * angle) * b) / s
                          : normalize(mix(a, b, parameter) + vec3(1e-9));
    gl_Position = mvp * vec4(point, 1.0);
}
