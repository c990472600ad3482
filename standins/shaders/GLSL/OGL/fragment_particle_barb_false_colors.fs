#version 330 core
// A sprite coloured by the speed through the colormap; the grey level of its
// picture is its coverage.

in vec2 vAtlasCoord;
in float vSpeed;

uniform sampler2D texture2; // sprite atlas
uniform sampler1D texture4; // colormap
uniform vec2 range;
uniform float alpha0;

out vec4 fragColor;

vec3 colormap(float t)
{
    float n = float(textureSize(texture4, 0));
    return texture(texture4, (clamp(t, 0.0, 1.0) * (n - 1.0) + 0.5) / n).rgb;
}

void main()
{
    float coverage = texture(texture2, vAtlasCoord).r;
    if (coverage < 0.02)
        discard;
    float span = range.y - range.x;
    float t = span != 0.0 ? (vSpeed - range.x) / span : 0.0;
    fragColor = vec4(colormap(t), coverage * alpha0);
}
