#version 330 core
// Raw pass of a line: its value in the first channel.

in float vValue;

out vec4 fragColor;

void main()
{
    fragColor = vec4(vValue, 0.0, 0.0, 1.0);
}
