#version 330 core
// The globe's proxy: a cube of corners (+-1, +-1, +-1) around the unit sphere,
// in model space. The fragment stages cast the rays (see fragment_raycasting.fs).

layout(location = 0) in vec3 position;

uniform mat4 mvp;
uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 vModelPosition;

void main()
{
    vModelPosition = position;
    gl_Position = mvp * vec4(position, 1.0);
}
