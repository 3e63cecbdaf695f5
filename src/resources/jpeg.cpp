// JPEG members through libjpeg's decompressor.
//
// The data come from a source manager bounded to the member: when the member's
// bytes run out before the decoder is done, that is an error (a truncated member
// fails instead of reading on into the next member). libjpeg errors return here
// through setjmp/longjmp; its message text is captured, not printed.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

// clang-format off
#include <jpeglib.h>  // needs size_t and FILE declared first
#include <jerror.h>
// clang-format on

#include "resources/image.h"

namespace quild {
namespace {

// Largest picture the decoder allocates for (the largest asset is a few
// megapixels); a header claiming more is rejected before any allocation.
constexpr uint64_t kMaxJpegPixels = uint64_t(1) << 26;
constexpr size_t kSourceChunk = 16384;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct MemberSource {
    jpeg_source_mgr pub;
    std::FILE* file;
    uint32_t remaining;
    JOCTET buffer[kSourceChunk];
};

// Keeps libjpeg's text for the load-failure message instead of printing it.
void capture_message(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
}

[[noreturn]] void jump_back(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void source_init(j_decompress_ptr) {}
void source_term(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemberSource*>(cinfo->src);
    size_t want = src->remaining < kSourceChunk ? src->remaining : kSourceChunk;
    size_t got = want ? std::fread(src->buffer, 1, want, src->file) : 0;
    if (got == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->remaining -= uint32_t(got);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<MemberSource*>(cinfo->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        source_fill(cinfo);
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    }
}

template <typename T>
bool try_resize(std::vector<T>& v, size_t n) noexcept {
    try {
        v.assign(n, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool create_decoder(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    return true;
}

// Runs the decoder. Holds no objects with destructors, so a longjmp out of
// libjpeg back to the setjmp below skips nothing. Returns 1 on success, 0 after
// a libjpeg error, -1 for an unsupported colour space, -2 for a picture too
// large or an allocation failure.
int run_decoder(jpeg_decompress_struct& cinfo, ErrorManager& err, Image& out,
                std::vector<uint8_t>& line) {
    if (setjmp(err.jump)) return 0;
    jpeg_read_header(&cinfo, TRUE);
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.quantize_colors = FALSE;
    jpeg_start_decompress(&cinfo);

    const bool rgb = cinfo.out_color_space == JCS_RGB && cinfo.output_components == 3;
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE && cinfo.output_components == 1;
    if (!rgb && !gray) return -1;
    const uint32_t w = cinfo.output_width;
    const uint32_t h = cinfo.output_height;
    const uint64_t pixels = uint64_t(w) * h;
    if (pixels == 0 || pixels > kMaxJpegPixels) return -2;
    if (!try_resize(line, size_t(w) * cinfo.output_components)) return -2;
    if (rgb ? !try_resize(out.colour, size_t(pixels)) : !try_resize(out.grey, size_t(pixels)))
        return -2;

    while (cinfo.output_scanline < h) {
        const uint32_t row = cinfo.output_scanline;
        JSAMPROW rows[1] = {line.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
            std::strcpy(err.message, "no scan line delivered");
            return 0;
        }
        if (rgb) {
            uint32_t* dst = out.colour.data() + size_t(row) * w;
            const uint8_t* s = line.data();
            for (uint32_t x = 0; x < w; ++x, s += 3)
                dst[x] = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
        } else {
            std::memcpy(out.grey.data() + size_t(row) * w, line.data(), w);
        }
    }
    out.width = int32_t(w);
    out.height = int32_t(h);
    out.kind = rgb ? kImageColour : kImageGrey;
    jpeg_finish_decompress(&cinfo);
    return 1;
}

}  // namespace

int decode_jpeg(const std::string& path, int32_t offset, uint32_t size, Image& out,
                std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error) *error = "cannot open " + path;
        return 0;
    }
    if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) {
        std::fclose(file);
        if (error) *error = "cannot seek to the member";
        return 0;
    }

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    err.message[0] = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jump_back;
    err.pub.output_message = capture_message;
    if (!create_decoder(cinfo, err)) {
        std::fclose(file);
        if (error) *error = std::string("cannot decode JPEG (") + err.message + ")";
        return 0;
    }

    auto* src = new (std::nothrow) MemberSource;
    Image decoded;
    std::vector<uint8_t> line;
    int result = -2;
    if (src) {
        src->pub.init_source = source_init;
        src->pub.fill_input_buffer = source_fill;
        src->pub.skip_input_data = source_skip;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = source_term;
        src->pub.next_input_byte = nullptr;
        src->pub.bytes_in_buffer = 0;
        src->file = file;
        src->remaining = size;
        cinfo.src = &src->pub;
        result = run_decoder(cinfo, err, decoded, line);
    }
    jpeg_destroy_decompress(&cinfo);
    delete src;
    std::fclose(file);

    if (result == 1) {
        out = std::move(decoded);
        return 1;
    }
    if (error) {
        if (result == 0)
            *error = std::string("cannot decode JPEG (") + err.message + ")";
        else if (result == -1)
            *error = "cannot decode JPEG (colour space is neither grey nor RGB)";
        else
            *error = "cannot decode JPEG (picture too large)";
    }
    return 0;
}

}  // namespace quild
