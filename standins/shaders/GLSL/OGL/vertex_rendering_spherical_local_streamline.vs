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

void main()
{
    float c = cos(position.y);
    gl_Position = mvp * vec4(c * cos(position.x), c * sin(position.x), sin(position.y), 1.0);
    float age = streamlineLength > 0.0 ? trailIndex / streamlineLength : 1.0;
    vColor = vec4(fillColor, alpha0 * age);
}
