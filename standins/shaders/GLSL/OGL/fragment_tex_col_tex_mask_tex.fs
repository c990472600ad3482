#version 330 core
// Raw pass of a raster: the physical values of the data's channels, for
// read-back. Channels the data does not have are 0 and the fourth is 1, as in
// the clear colour made of the fill values.

in vec2 vTexCoord;

uniform sampler2D texture0; // data
uniform sampler2D texture1; // mask
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform uint channels;

out vec4 fragColor;

void main()
{
    if (texture(texture1, vTexCoord).r < 0.5)
        discard;
    vec4 value = texture(texture0, vTexCoord) * glFactor * scaleFactor + offset;
    fragColor = vec4(value.xyz, channels >= 4u ? value.w : 1.0);
}
