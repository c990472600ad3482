#version 330 core
// One step of the trails of a gridded data set, captured by transform
// feedback into "position". Every point takes the place of the next point of
// its trail; the head (trailIndex == headID) moves with the field (first two
// channels: eastward and northward), turned into the grid's directions with
// the cosines of texture2, at 40 data pixels per second at rangeMax (speed is
// the time step in seconds). A head that leaves the image or reaches invalid
// data stays where it is until the particle is seeded again. Points are places
// (u, v) of the data image.

layout(location = 0) in vec2 current;   // this point
layout(location = 1) in vec2 following; // the next point of the buffer
layout(location = 2) in float trailIndex;

uniform float speed;          // seconds since the previous step
uniform float headID;
uniform vec2 ratio;
uniform vec2 uvTexelStep;    // 1 / width, 1 / height
uniform vec4 scaleFactor;
uniform vec4 offset;
uniform float glFactor;
uniform float rangeMax;
uniform ivec2 seamless;      // the data wraps around in x, y
uniform float bboxXInverted; // -1: the cosines were taken with the columns reversed
uniform float bboxYInverted; // -1: the cosines were taken with the rows reversed

uniform sampler2D texture0; // data
uniform sampler2D texture1; // mask
uniform sampler2D texture2; // cosines between north and the directions of growing column and row

out vec2 position;

const float pixelsPerSecond = 40.0;

void main()
{
    position = following;
    if (trailIndex < headID - 0.5)
        return;
    position = current;
    vec2 uv = current;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || texture(texture1, uv).r < 0.5)
        return;
    vec2 vector = (texture(texture0, uv) * glFactor * scaleFactor + offset).xy;
    vec2 cosines = texture(texture2, uv).xy * vec2(bboxXInverted, bboxYInverted);
    // Directions of growing column and row as (east, north), the row one a
    // quarter turn clockwise from the column one.
    vec2 column = vec2(-cosines.y, cosines.x);
    vec2 row = cosines;
    vec2 alongGrid = vec2(dot(vector, column), dot(vector, row));
    position = current + alongGrid / (rangeMax > 0.0 ? rangeMax : 1.0) * speed * pixelsPerSecond * uvTexelStep;
    if (seamless.x != 0)
        position.x = fract(position.x);
    if (seamless.y != 0)
        position.y = fract(position.y);
}
