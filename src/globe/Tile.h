#pragma once

// The geographic bounds of a data set, in radians.
struct Tile {
    float west = 0.f;
    float north = 0.f;
    float east = 0.f;
    float south = 0.f;
    float reserved[4] = {0.f, 0.f, 0.f, 0.f};
};
