#version 330 core
// Raster in false colours. One channel is a scalar; more channels are the
// components of a vector, shown by its magnitude.

in vec2 vTexCoord;

uniform sampler2D texture0; // data
uniform sampler2D texture1; // mask: 1 valid, 0 invalid
uniform sampler1D texture2; // colormap
uniform vec2 range;
uniform float logscale;
uniform float alpha;
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform uint channels;

out vec4 fragColor;

float level(float value)
{
    if (logscale > 0.5 && range.x > 0.0 && range.y > range.x)
        return log(max(value, range.x) / range.x) / log(range.y / range.x);
    float span = range.y - range.x;
    return span != 0.0 ? (value - range.x) / span : 0.0;
}

vec3 colormap(float t)
{
    float n = float(textureSize(texture2, 0));
    return texture(texture2, (clamp(t, 0.0, 1.0) * (n - 1.0) + 0.5) / n).rgb;
}

void main()
{
    if (texture(texture1, vTexCoord).r < 0.5)
        discard;
    vec4 value = texture(texture0, vTexCoord) * glFactor * scaleFactor + offset;
    float scalar = channels > 1u ? length(value) : value.x;
    fragColor = vec4(colormap(level(scalar)), alpha);
}
