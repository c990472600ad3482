#version 330 core
// A line coloured by the value of its points through the colormap.

in float vValue;

uniform sampler1D texture2; // colormap
uniform vec2 range;
uniform float logscale;
uniform float alpha;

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
    fragColor = vec4(colormap(level(vValue)), alpha);
}
