#version 330 core
// One step of the trails of a local data set, captured by transform feedback
// into "position". Every point takes the place of the next point of its trail;
// the head (trailIndex == headID) moves with the field (first two channels:
// eastward and northward) by pace x speed data pixels at rangeMax: speed is
// the step's share of 5 screen pixels a second in data pixels, so the head
// covers 40 screen pixels a second at rangeMax whatever the zoom. A head that
// leaves the box or reaches invalid data stays where it is until the
// particle is seeded again. Points are longitude and latitude in radians.

layout(location = 0) in vec2 current;   // this point
layout(location = 1) in vec2 following; // the next point of the buffer
layout(location = 2) in float trailIndex;

uniform vec4 bbox;          // west, north, east, south in radians
uniform float speed;
uniform float headID;
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform float rangeMax;
uniform vec2 uvTexelStep;   // radians per data pixel
uniform ivec2 seamless;     // the data wraps around in x, y
uniform float bboxXInverted; // -1: the first data column is the east edge
uniform float bboxYInverted; // -1: the first data row is the north edge

uniform sampler2D texture0; // data
uniform sampler2D texture1; // mask

out vec2 position;

const float pace = 8.0;

vec2 dataCoord(vec2 lonLat)
{
    float u = (lonLat.x - bbox.x) / (bbox.z - bbox.x);
    float v = (lonLat.y - bbox.w) / (bbox.y - bbox.w);
    return vec2(bboxXInverted < 0.0 ? 1.0 - u : u, bboxYInverted < 0.0 ? 1.0 - v : v);
}

void main()
{
    position = following;
    if (trailIndex < headID - 0.5)
        return;
    position = current;
    vec2 uv = dataCoord(current);
    if (seamless.x != 0)
        uv.x = fract(uv.x);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || texture(texture1, uv).r < 0.5)
        return;
    vec2 vector = (texture(texture0, uv) * glFactor * scaleFactor + offset).xy;
    vec2 step = vector / (rangeMax > 0.0 ? rangeMax : 1.0) * speed * pace * uvTexelStep;
    step.x /= max(cos(current.y), 0.01);
    position = current + step;
    if (seamless.x != 0 && position.x > bbox.z)
        position.x -= bbox.z - bbox.x;
    else if (seamless.x != 0 && position.x < bbox.x)
        position.x += bbox.z - bbox.x;
}
