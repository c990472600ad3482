#version 330 core
// Raster in one colour where the data is valid.

in vec2 vTexCoord;

uniform sampler2D texture1; // mask
uniform vec4 color;

out vec4 fragColor;

void main()
{
    if (texture(texture1, vTexCoord).r < 0.5)
        discard;
    fragColor = color;
}
