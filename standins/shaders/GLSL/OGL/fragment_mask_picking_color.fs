#version 330 core
// Picking pass of a raster: its id colour where the data is valid.

in vec2 vTexCoord;

uniform sampler2D texture0; // mask (the data set binds it on unit 0 for picking)
uniform vec3 color;

out vec4 fragColor;

void main()
{
    if (texture(texture0, vTexCoord).r < 0.5)
        discard;
    fragColor = vec4(color, 1.0);
}
