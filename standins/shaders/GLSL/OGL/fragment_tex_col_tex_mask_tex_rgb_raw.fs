#version 330 core
// Raw pass of a colour image: the three physical values, alpha 1.

in vec2 vTexCoord;

uniform sampler2D texture0; // data, three channels
uniform sampler2D texture1; // mask
uniform vec3 scaleFactor;
uniform vec3 offset;
uniform float multiplicator;

out vec4 fragColor;

void main()
{
    if (texture(texture1, vTexCoord).r < 0.5)
        discard;
    fragColor = vec4(texture(texture0, vTexCoord).rgb * multiplicator * scaleFactor + offset, 1.0);
}
