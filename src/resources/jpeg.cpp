// JPEG members through libjpeg's decompressor.
//
// The data come from a source manager bounded to the member. When the member
// ends, the source hands libjpeg one end-of-image marker: a member that only
// lacks its final marker then decodes, and one cut anywhere earlier is caught
// (a scan's data runs out, or a scan or component never arrives) and fails
// instead of reading on into the next member. A scan whose data run out
// before its last block fails at once, wherever the data end. The header's size is
// checked against the member's limit before libjpeg allocates for the picture,
// libjpeg's working memory is capped and so is the number of scans. libjpeg
// errors return here through setjmp/longjmp; its message text is captured, not
// printed.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// clang-format off
#include <jpeglib.h>  // needs size_t and FILE declared first
#include <jerror.h>
// clang-format on

#include "resources/image.h"

namespace quild {
namespace {

constexpr size_t kSourceChunk = 16384;
// A progressive picture is a handful of scans; each scan passes over the whole
// picture, so a member of many tiny scans would cost time out of all measure.
constexpr int kMaxScans = 100;
constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct MemberSource {
    jpeg_source_mgr pub;
    MemberFile* member;
    bool ended;          // the member is used up and the end marker was handed out
    long warnings_then;  // libjpeg's warning count when that happened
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

// Warnings are counted as libjpeg counts them, except that a scan whose data
// ran out ends the decode: the rest of the picture would only be filled in
// with nothing, which for a small member claiming a large picture is most of
// the time spent.
void count_or_stop(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    cinfo->err->num_warnings++;
    if (cinfo->err->msg_code == JWRN_HIT_MARKER) jump_back(cinfo);
}

void source_init(j_decompress_ptr) {}
void source_term(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemberSource*>(cinfo->src);
    MemberFile& member = *src->member;
    size_t want = member.remaining < kSourceChunk ? member.remaining : kSourceChunk;
    size_t got = want ? std::fread(src->buffer, 1, want, member.file) : 0;
    if (got == 0) {
        // The end of the member stands for the end of the picture, once.
        if (src->ended) ERREXIT(cinfo, JERR_INPUT_EOF);
        src->ended = true;
        src->warnings_then = cinfo->err->num_warnings;
        member.remaining = 0;
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    member.remaining -= uint32_t(got);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<MemberSource*>(cinfo->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        if (src->ended) ERREXIT(cinfo, JERR_INPUT_EOF);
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
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    return true;
}

void limit_scans(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > kMaxScans) {
        std::snprintf(reinterpret_cast<ErrorManager*>(common->err)->message, JMSG_LENGTH_MAX,
                      "more than %d scans", kMaxScans);
        std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 2);
    }
}

// 0 when the header's picture fits `limit`; else the refusal goes to `message`
// and the result is -3 (larger than the limit) or -4 (larger than any picture).
// Its text lives only in here, out of reach of libjpeg's jumps.
int header_fits(const jpeg_decompress_struct& cinfo, const ImageExpect& limit, char* message) {
    const uint8_t kind = cinfo.num_components == 1 ? kImageGrey : kImageColour;
    bool mismatch = false;
    const std::string refusal =
        image_size_refusal(limit, kind, cinfo.image_width, cinfo.image_height, &mismatch);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", refusal.c_str());
    return refusal.empty() ? 0 : mismatch ? -3 : -4;
}

// After a member that ended without its end marker: true when every scan the
// picture needs has arrived whole. libjpeg warns of a scan cut short; a
// progressive picture must have every coefficient of every component at full
// precision, a sequential one every component in a scan.
bool scans_complete(const jpeg_decompress_struct& cinfo, const MemberSource& src) {
    if (cinfo.err->num_warnings != src.warnings_then) return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        if (cinfo.progressive_mode) {
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits[c][k] != 0) return false;
        } else if (cinfo.comp_info[c].quant_table == nullptr) {
            return false;
        }
    }
    return true;
}

// Runs the decoder. Holds no objects with destructors, so a longjmp out of
// libjpeg back to the setjmp below skips nothing. Returns 1 on success, 0 after
// a libjpeg error, -1 for an unsupported colour space, -2 for a picture too
// large or an allocation failure, -3 for a header larger than `limit`, -4 for
// one larger than any picture may be.
int run_decoder(jpeg_decompress_struct& cinfo, ErrorManager& err, const ImageExpect& limit,
                Image& out, std::vector<uint8_t>& line) {
    if (setjmp(err.jump)) return 0;
    jpeg_read_header(&cinfo, TRUE);
    if (const int refused = header_fits(cinfo, limit, err.message)) return refused;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.quantize_colors = FALSE;
    jpeg_start_decompress(&cinfo);

    const bool rgb = cinfo.out_color_space == JCS_RGB && cinfo.output_components == 3;
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE && cinfo.output_components == 1;
    if (!rgb && !gray) return -1;
    const uint32_t w = cinfo.output_width;
    const uint32_t h = cinfo.output_height;
    const uint64_t pixels = uint64_t(w) * h;
    if (pixels == 0 || pixels > kMaxImagePixels) return -2;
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
    // Read on to the end marker while libjpeg still knows which scans arrived.
    int input = JPEG_SUSPENDED;
    do input = jpeg_consume_input(&cinfo);
    while (input != JPEG_REACHED_EOI && input != JPEG_SUSPENDED);
    const auto& src = *reinterpret_cast<const MemberSource*>(cinfo.src);
    if (src.ended && !scans_complete(cinfo, src)) {
        std::strcpy(err.message, "scan data incomplete");
        return 0;
    }
    jpeg_finish_decompress(&cinfo);
    return 1;
}

}  // namespace

int decode_jpeg(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    err.message[0] = 0;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jump_back;
    err.pub.output_message = capture_message;
    err.pub.emit_message = count_or_stop;
    if (!create_decoder(cinfo, err)) {
        if (error) *error = std::string("cannot decode JPEG (") + err.message + ")";
        return 0;
    }
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limit_scans;
    cinfo.progress = &progress;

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
        src->member = &member;
        src->ended = false;
        src->warnings_then = 0;
        cinfo.src = &src->pub;
        result = run_decoder(cinfo, err, limit, decoded, line);
    }
    const bool ended = src && src->ended;
    jpeg_destroy_decompress(&cinfo);
    delete src;

    if (result == 1) {
        out = std::move(decoded);
        return 1;
    }
    if (error) {
        if (result == 0 && ended)
            *error = std::string("cannot decode JPEG (Premature end of the member: ") +
                     err.message + ")";
        else if (result == 0)
            *error = std::string("cannot decode JPEG (") + err.message + ")";
        else if (result == -1)
            *error = "cannot decode JPEG (colour space is neither grey nor RGB)";
        else if (result == -3)
            *error = err.message;
        else if (result == -4)
            *error = std::string("cannot decode JPEG (") + err.message + ")";
        else
            *error = "cannot decode JPEG (picture too large)";
    }
    return 0;
}

}  // namespace quild
