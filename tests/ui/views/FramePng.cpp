/*
 * Encodes a frame read back from the window as an 8-bit RGB PNG with libpng, writing one row at a
 * time and dropping each pixel's fourth channel.
 */
#include <GL/glew.h>

#include "FramePng.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace ViewTests {

bool saveFramePng(const UITestSupport::FramePixels& frame, const std::string& path)
{
    // fclose as the deleter closes the file on every return, including the one after libpng's
    // error jump.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng long-jumps back here on a write error; the structs are then freed and false is
    // returned.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer of 3 bytes per pixel is reused for every row: a 4-pixel-wide frame gives 12
    // bytes.
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    // Rows go out in frame.at order from y = 0, so the image's top row is the frame's first row.
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const UITestSupport::RGBA pixel = frame.at(x, y);
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3 + c] = static_cast<png_byte>(pixel[c]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace ViewTests
