#version 330 core
// Streamline trails: the colour and fading alpha come from the vertex stage.

in vec4 vColor;

out vec4 fragColor;

void main()
{
    fragColor = vColor;
}
