#version 330 core
// Three-channel colour image. rangeMin and rangeMax map each channel's
// physical values to 0..1; range then stretches the contrast.

in vec2 vTexCoord;

uniform sampler2D texture0; // data, three channels
uniform sampler2D texture1; // mask
uniform vec3 scaleFactor;
uniform vec3 offset;
uniform float multiplicator;
uniform vec3 rangeMin;
uniform vec3 rangeMax;
uniform vec2 range;
uniform float alpha;

out vec4 fragColor;

float stretch(float value, float low, float high)
{
    return high != low ? (value - low) / (high - low) : 0.0;
}

void main()
{
    if (texture(texture1, vTexCoord).r < 0.5)
        discard;
    vec3 value = texture(texture0, vTexCoord).rgb * multiplicator * scaleFactor + offset;
    vec3 level = vec3(stretch(value.r, rangeMin.r, rangeMax.r), stretch(value.g, rangeMin.g, rangeMax.g),
                      stretch(value.b, rangeMin.b, rangeMax.b));
    vec3 colour = range.y > range.x ? (level - range.x) / (range.y - range.x) : level;
    fragColor = vec4(clamp(colour, 0.0, 1.0), alpha);
}
