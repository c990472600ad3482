#version 330 core
// Geometry given in longitude and latitude (radians), placed on the unit sphere.

layout(location = 0) in vec2 position;

uniform mat4 mvp;

void main()
{
    float c = cos(position.y);
    gl_Position = mvp * vec4(c * cos(position.x), c * sin(position.x), sin(position.y), 1.0);
}
