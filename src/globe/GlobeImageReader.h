#pragma once

#include <string>

// Readers of the globe's surface image. Progress and errors go to standard
// output as plain lines. On success data holds width x height x channels bytes
// (8 bits per channel, rows in file order) allocated with malloc; the caller
// frees it. On failure data is null.

// Each reader takes maxSide, the largest width and height it accepts (0: no
// limit but memory): a larger image is refused, with an error line, from its
// header, before any pixel is decoded or allocated.

// Any PNG: 16-bit samples are cut to 8 bits, palettes become RGB(A) and
// low-bit grey is widened, so the buffer always has 1 to 4 8-bit channels.
bool readPngFile(const char* path, int& width, int& height, int& channels, unsigned char*& data, int maxSide = 0);

// Binary PPM ("P6") with a maximum value of 255; channels is always 3.
bool readPpmFile(const char* path, int& width, int& height, int& channels, unsigned char*& data, int maxSide = 0);

// Chooses the reader by the file name's extension ("png" or "ppm", case
// sensitive); any other extension, or none, is refused with an error line.
bool readGlobeImage(const std::string& path, int& width, int& height, int& channels, unsigned char*& data,
                    int maxSide = 0);
