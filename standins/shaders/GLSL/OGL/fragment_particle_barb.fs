#version 330 core
// A sprite in one colour: the grey level of its picture is its coverage.

in vec2 vAtlasCoord;
in float vSpeed;

uniform sampler2D texture2; // sprite atlas
uniform vec3 color0;
uniform float alpha0;

out vec4 fragColor;

void main()
{
    float coverage = texture(texture2, vAtlasCoord).r;
    if (coverage < 0.02)
        discard;
    fragColor = vec4(color0, coverage * alpha0);
}
