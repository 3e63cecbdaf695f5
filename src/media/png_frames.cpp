// The PNG frame sink: every K-th presented frame as an RGB PNG file. Each file
// is written under a temporary name and renamed once complete, so a full disk
// never leaves a cut picture under a frame's name.
#include "media/png_frames.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quild::media {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// libpng's own messages would add a second line to ours; its errors only
// return to the setjmp point.
void png_fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

// Rows of RGB: `row(y, rgb)` fills row y's width x 3 bytes.
template <typename RowFn>
bool write_png(const std::string& path, int32_t width, int32_t height, RowFn row,
               std::vector<uint8_t>& rgb_row) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; ++y) {
            row(y, rgb_row.data());
            png_write_row(png, rgb_row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

class PngSink : public platform::FrameSink {
  public:
    PngSink(std::string directory, uint32_t every)
        : directory_(std::move(directory)), every_(every ? every : 1), rgb_row_(kWidth * 3) {}

    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override {
        return write(frame_index, kWidth, kHeight, [&](int32_t y, uint8_t* rgb) {
            platform::surface_row_to_rgb(pixels + std::size_t(y) * std::size_t(pitch), display_mode,
                                         rgb);
        });
    }

    // An output's picture, at its own size.
    bool picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 uint64_t frame_index) override {
        if (rgb_row_.size() < std::size_t(width) * 3) rgb_row_.resize(std::size_t(width) * 3);
        return write(frame_index, width, height, [&](int32_t y, uint8_t* rgb) {
            const uint32_t* row = pixels + std::size_t(y) * std::size_t(pitch);
            for (int32_t x = 0; x < width; ++x, rgb += 3) {
                rgb[0] = uint8_t(row[x] >> 16);
                rgb[1] = uint8_t(row[x] >> 8);
                rgb[2] = uint8_t(row[x]);
            }
        });
    }

  private:
    template <typename RowFn>
    bool write(uint64_t frame_index, int32_t width, int32_t height, RowFn row) {
        if (frame_index % every_ != 0) return true;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png",
                      static_cast<unsigned long long>(frame_index));
        const std::string path = directory_ + name;
        const std::string temporary = path + ".part";
        errno = 0;
        if (write_png(temporary, width, height, row, rgb_row_) &&
            std::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        const int error = errno;
        std::remove(temporary.c_str());
        std::fprintf(stderr, "quild: cannot write %s%s%s\n", path.c_str(), error ? ": " : "",
                     error ? std::strerror(error) : "");
        return false;
    }

    std::string directory_;
    uint32_t every_;
    std::vector<uint8_t> rgb_row_;
};

}  // namespace

std::unique_ptr<platform::FrameSink> make_png_sink(const std::string& directory, uint32_t every) {
    return std::make_unique<PngSink>(directory, every);
}

}  // namespace quild::media
