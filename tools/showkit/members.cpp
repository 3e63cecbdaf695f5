// The one place that lists every member of the default show.
#include "members.h"

#include <cstdio>
#include <stdexcept>

#include "mesh.h"
#include "resources/image_encode.h"
#include "score.h"

namespace showkit {
namespace {

// Short aliases for the two image kinds so each table row fits on one line; build_members checks
// every painted image's kind against this field.
constexpr uint8_t G = quild::kImageGrey;
constexpr uint8_t C = quild::kImageColour;

// JPEG quality: maps and masks steer effects by exact grey levels, so they are
// stored at a higher quality than pictures.
constexpr int kPictureQuality = 88;
// Used for any non-.tga member whose name is_map matches; every other JPEG gets kPictureQuality.
// For example, "quild\\face\\face.jpg" matches no part and is stored at 88, while
// "quild\\face\\fade.jpg" matches "fade" and is stored at 95.
constexpr int kMapQuality = 95;

// The row order here is the pack order that image_members promises, so inserting a row shifts
// every later member. Each row gives the name, kind, width, height and painter, and leaves
// fader_map at its default of -1.
std::vector<ImageMember> table() {
    std::vector<ImageMember> t = {
        // start-up picture and the basic effect's wave
        {"quild\\splash\\head.tga", G, 640, 480, paint_splash_head},
        {"quild\\wave.jpg", G, 7490, 256, paint_wave},
        // tv
        {"quild\\tv\\3dmap2.jpg", G, 640, 960, paint_tv_picture_map},
        {"quild\\tv\\3dmap3_.jpg", G, 640, 960, paint_tv_mask_map},
        {"quild\\tv\\3dmap_txt.jpg", G, 256, 256, paint_tv_texture},
        {"quild\\tv\\3dmap_txt_.jpg", G, 256, 256, paint_tv_mask_texture},
        {"quild\\tv\\tvnoise.jpg", G, 640, 1920, paint_snow},
        {"quild\\tv\\quild_logo.tga", G, 480, 120, paint_tv_logo},
        {"quild\\tv\\quild_logo_.tga", G, 480, 120, paint_tv_logo_variant},
        // faces (tv, open, fface)
        {"quild\\face\\face.jpg", C, 640, 480, paint_face_photo},
        {"quild\\face\\face2.jpg", C, 640, 480, paint_face2_photo},
        {"quild\\face\\fade.jpg", G, 640, 480, paint_face_uncover},
        {"quild\\face\\fade2.jpg", G, 640, 480, paint_face_sweep},
        // open
        {"quild\\open\\t.jpg", G, 640, 1152, paint_open_scan},
        {"quild\\open\\shift.jpg", G, 64, 64, paint_open_shift},
        {"quild\\open\\cross.tga", G, 640, 480, paint_open_cross},
        // title and splash effects
        {"quild\\title\\sebe.jpg", C, 640, 4800, paint_title_frames},
        {"quild\\title\\logo.tga", G, 600, 160, paint_title_logo},
        {"quild\\splash\\clear.jpg", G, 640, 480, paint_splash_clear},
        // headrot
        {"quild\\headrot\\headrot.jpg", G, 640, 14384, paint_headrot_frames},
        {"quild\\headrot\\shifts.jpg", G, 480, 480, paint_headrot_shifts},
        {"quild\\headrot\\back.jpg", G, 640, 1152, paint_headrot_back},
        {"quild\\headrot\\cover.jpg", G, 640, 544, paint_headrot_cover},
        {"quild\\headrot\\fade.jpg", G, 640, 480, paint_headrot_fade},
        // rot
        {"quild\\rot\\rot_.jpg", G, 320, 10240, paint_rot_strip},
        {"quild\\rot\\map_x__.jpg", G, 640, 480, paint_rot_map_x},
        {"quild\\rot\\map_y_.jpg", G, 640, 480, paint_rot_map_y},
        {"quild\\rot\\rotnoise.tga", G, 640, 480, paint_rot_noise},
        // fface
        {"quild\\fface\\fface1_.jpg", G, 640, 1752, paint_fface_strip1},
        {"quild\\fface\\fface2_.jpg", G, 640, 1752, paint_fface_strip2},
        {"quild\\fface\\down.tga", G, 380, 7936, paint_head_masks},
        {"quild\\fface\\downb1.tga", G, 380, 480, paint_head_mask_b1},
        {"quild\\fface\\downb2.tga", G, 380, 480, paint_head_mask_b2},
        {"quild\\fface\\brain.jpg", C, 640, 480, paint_brain},
        {"quild\\fface\\blast.tga", G, 640, 480, paint_blast_map},
        {"quild\\fface\\clouds.tga", G, 176, 114, paint_clouds},
        {"quild\\fface\\fade.jpg", G, 640, 480, paint_fface_fade},
        // doc and credits
        {"quild\\doc\\doc.jpg", G, 320, 2160, paint_doc_frames},
        {"quild\\doc\\rell.jpg", C, 640, 480, paint_rell},
        {"quild\\credits\\orvane.tga", G, 640, 480, paint_credits_main},
        {"quild\\credits\\pelto.tga", G, 640, 480, paint_credits_name1},
        {"quild\\credits\\tandrel.tga", G, 640, 480, paint_credits_name2},
        {"quild\\credits\\brimwhistle.tga", G, 640, 480, paint_credits_alt},
        // tower
        {"quild\\tower\\mask_.jpg", G, 640, 480, paint_tower_mask0},
        {"quild\\tower\\mask_!.jpg", G, 640, 480, paint_tower_mask1},
        {"quild\\tower\\tower.tga", G, 640, 1960, paint_tower},
        {"quild\\tower\\off_x_.jpg", G, 640, 480, paint_tower_offset_x},
        {"quild\\tower\\off_y_.jpg", G, 640, 480, paint_tower_offset_y},
        {"quild\\tower\\signal_.jpg", G, 400, 400, paint_signal_map},
        {"quild\\tower\\rellg.jpg", G, 640, 480, paint_burn_map},
        // wild
        {"quild\\wild\\1.jpg", C, 640, 480, paint_wild1},
        {"quild\\wild\\2.jpg", C, 640, 480, paint_wild2},
        {"quild\\wild\\3.jpg", C, 640, 480, paint_wild3},
        {"quild\\wild\\4.jpg", C, 640, 480, paint_wild4},
        {"quild\\wild\\5.jpg", C, 640, 480, paint_wild5},
        {"quild\\wild\\n.jpg", G, 640, 480, paint_wild_noise},
    };
    // The fader maps come after all named images, one per index from 0 to kShowFaderMaps - 1. Each
    // has a null painter, which build_members takes as the signal to call paint_fader_map with
    // this index.
    for (int i = 0; i < kShowFaderMaps; ++i) {
        char name[32];
        // %02d pads the index to two digits, so index 3 becomes "quild\\map\\03.jpg", which is 16
        // characters plus the terminator. Because the name contains "map", is_map sends every
        // fader map to the higher JPEG quality.
        std::snprintf(name, sizeof name, "quild\\map\\%02d.jpg", i);
        t.push_back({name, G, 640, 480, nullptr, i});
    }
    return t;
}

// The match is a plain substring test on the whole path, so a folder name counts as well: every
// member under "quild\\map\\" and "3dmap2.jpg" both match through "map". The backslash in
// "\\t.jpg" limits that part to a file whose whole name is t.jpg. Only non-.tga names ever reach
// this test.
bool is_map(const std::string& name) {
    // members whose grey levels steer an effect (kept at the higher quality)
    for (const char* part : {"map", "fade", "mask", "off_", "signal", "shifts", "clear", "rellg",
                             "\\t.jpg", "wave", "txt"})
        if (name.find(part) != std::string::npos) return true;
    // Names that match no part, such as "quild\\wild\\1.jpg", fall through to here and are stored
    // at the picture quality.
    return false;
}

}  // namespace

// The table is built once, on the first call, as a function-local static, whose initialisation
// C++11 runs only once even across threads. Later calls return the same vector, so references to
// it stay valid for the rest of the run.
const std::vector<ImageMember>& image_members() {
    static const std::vector<ImageMember> members = table();
    return members;
}

std::vector<uint8_t> make_colour_table() {
    std::vector<uint8_t> t(128 * 256);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) t[std::size_t(k * 256 + v)] = uint8_t(v * k / 127);
    return t;
}

std::vector<quild::PackMember> build_members(const PaintInput& input) {
    std::vector<quild::PackMember> out;
    // The three non-image members go first, in this order, followed by every image in table order.
    out.push_back({"coltab.dat", make_colour_table()});
    const std::string score = make_score();
    // The score's characters are copied byte for byte, with no terminating zero added.
    out.push_back({"quild\\run.txt", std::vector<uint8_t>(score.begin(), score.end())});
    out.push_back({"quild\\wild\\wild.3d", make_mesh()});
    for (const ImageMember& m : image_members()) {
        // A null painter marks a fader map, whose stored index picks the pattern. Every painter
        // receives the same input.
        const quild::Image image = m.paint ? m.paint(input) : paint_fader_map(m.fader_map);
        // Each painted image must match its table row exactly. A mismatch throws before anything
        // is encoded, so a bad painter stops the whole build instead of packing an image of the
        // wrong kind or size.
        if (image.kind != m.kind || image.width != m.width || image.height != m.height)
            throw std::runtime_error("painter of " + m.name + " made the wrong kind or size");
        // The suffix test is case-sensitive and needs at least one character before ".tga". Every
        // other name, including one ending in ".TGA", is encoded as JPEG.
        const bool tga = m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".tga") == 0;
        std::vector<uint8_t> bytes =
            tga ? quild::encode_tga(image)
                : quild::encode_jpeg(image, is_map(m.name) ? kMapQuality : kPictureQuality);
        // An empty result from either encoder is treated as a failure and ends the build.
        if (bytes.empty()) throw std::runtime_error("cannot encode " + m.name);
        out.push_back({m.name, std::move(bytes)});
    }
    return out;
}

}  // namespace showkit
