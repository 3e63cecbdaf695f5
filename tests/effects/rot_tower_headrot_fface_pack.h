// Generated members for the rot, tower, headrot and fface effects (tests and
// benchmarks), of the kinds and sizes each expects.
//
// JPEG patterns are constant over 8 x 8 blocks so that they survive encoding
// nearly unchanged; tests compare with the decoded images, never with these
// sources. Masks whose exact zeros matter are TGA members (lossless).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_pack.h"

namespace quild::test {

// Every value 0-255 over the frame: one value per 8 x 8 block, 80 blocks a row.
inline Image every_level() {
    return grey_blocks(640, 480, 1, 80);
}

inline Image reddish_photo(uint32_t base) {
    return make_colour(640, 480, [=](int32_t x, int32_t y) {
        return base | (uint32_t(x / 16 % 64) << 8) | uint32_t(y / 16 * 5 % 256);
    });
}

// Rot: the strip never holds 0, so the black frame rows stand out; the maps
// spread the 0-255 range over the frame; the noise texture is 0 (transparent)
// in two of every three columns.
inline std::vector<PackMember> rot_members() {
    return {
        jpeg_member("QUILD\\ROT\\ROT_.JPG", make_grey(320, 10240,
                                                      [](int32_t x, int32_t y) {
                                                          return uint8_t(
                                                              16 + (x / 8 * 11 + y / 8 * 37) % 224);
                                                      })),
        jpeg_member(
            "QUILD\\ROT\\MAP_X__.JPG",
            make_grey(640, 480, [](int32_t x, int32_t) { return uint8_t(x / 8 * 255 / 79); })),
        jpeg_member(
            "QUILD\\ROT\\MAP_Y_.JPG",
            make_grey(640, 480, [](int32_t, int32_t y) { return uint8_t(y / 8 * 255 / 59); })),
        tga_member("QUILD\\ROT\\ROTNOISE.TGA",
                   make_grey(640, 480,
                             [](int32_t x, int32_t y) {
                                 return x % 3 ? uint8_t(0) : uint8_t(40 + (x + y) % 200);
                             })),
    };
}

inline constexpr int32_t kTowerRows = 1600;

// Tower: the tower holds transparent 255, snow markers 1 and 2 and plain grey
// in 16 x 16 squares; the signal map grows with the distance from its bottom
// centre; rellg holds every level. The photograph is the doc effect's, so the
// doc members are here too (the doc film as plain blocks). A sparse tower is
// mostly transparent with a few marked squares, as a drawn tower is; the
// default one marks half its squares, the worst case for the snow fill.
inline std::vector<PackMember> tower_members(bool sparse = false) {
    auto tower = make_grey(640, kTowerRows, [=](int32_t x, int32_t y) -> uint8_t {
        static const uint8_t kinds[4] = {255, 1, 2, 90};
        const int32_t square = x / 16 + y / 16 * 3;
        if (sparse) return square % 16 < 2 ? kinds[1 + square % 16] : square % 16 < 4 ? 90 : 255;
        return kinds[square % 4];
    });
    auto signal = make_grey(400, 400, [](int32_t x, int32_t y) {
        const int32_t dx = x / 8 * 8 - 200, dy = 400 - y / 8 * 8;
        const int32_t d = (std::abs(dx) + std::abs(dy)) / 2;
        return uint8_t(d > 255 ? 255 : d);
    });
    return {
        jpeg_member("QUILD\\TOWER\\MASK_.JPG", grey_blocks(640, 480, 3, 7)),
        jpeg_member("QUILD\\TOWER\\MASK_!.JPG", grey_blocks(640, 480, 5, 3, 100)),
        tga_member("QUILD\\TOWER\\TOWER.TGA", tower),
        jpeg_member("QUILD\\TOWER\\OFF_X_.JPG", grey_blocks(640, 480, 3, 0)),
        jpeg_member("QUILD\\TOWER\\OFF_Y_.JPG", grey_blocks(640, 480, 0, 5)),
        jpeg_member("QUILD\\TOWER\\SIGNAL_.JPG", signal),
        jpeg_member("QUILD\\TOWER\\RELLG.JPG", every_level()),
        jpeg_member("QUILD\\DOC\\DOC.JPG", grey_blocks(320, 2160, 3, 5)),
        jpeg_member("QUILD\\DOC\\RELL.JPG", reddish_photo(0x00B00000u)),
    };
}

// Headrot: head frames and maps of varied blocks covering every key range.
inline std::vector<PackMember> headrot_members() {
    return {
        jpeg_member("QUILD\\HEADROT\\HEADROT.JPG",
                    make_grey(640, 29 * 496,
                              [](int32_t x, int32_t y) {
                                  return uint8_t(y / 496 * 9 + x / 8 * 5 + y % 496 / 8 * 3);
                              })),
        jpeg_member("QUILD\\HEADROT\\SHIFTS.JPG", grey_blocks(480, 480, 13, 7)),
        jpeg_member("QUILD\\HEADROT\\BACK.JPG", grey_blocks(640, 1152, 3, 7, 30)),
        jpeg_member("QUILD\\HEADROT\\COVER.JPG", grey_blocks(640, 543, 1, 11)),
        jpeg_member("QUILD\\HEADROT\\FADE.JPG", every_level()),
    };
}

// Fface: two strips, head masks whose lit squares move with the mask index
// (down: masks 0-15; downb1, downb2 distinct), a blast map of every level and
// clouds whose two masks are complementary checkerboards.
inline std::vector<PackMember> fface_members() {
    auto mask_of = [](int32_t phase) {
        return [=](int32_t x, int32_t y) {
            return uint8_t((x / 20 + y % 496 / 20 + phase + y / 496) % 3 == 0 ? 200 : 0);
        };
    };
    return {
        jpeg_member("QUILD\\FFACE\\FFACE1_.JPG", grey_blocks(640, 1752, 3, 5)),
        jpeg_member("QUILD\\FFACE\\FFACE2_.JPG", grey_blocks(640, 1752, 7, 3, 50)),
        tga_member("QUILD\\FFACE\\DOWN.TGA", make_grey(380, 16 * 496, mask_of(0))),
        tga_member("QUILD\\FFACE\\DOWNB1.TGA", make_grey(380, 480, mask_of(1))),
        tga_member("QUILD\\FFACE\\DOWNB2.TGA", make_grey(380, 480, mask_of(2))),
        jpeg_member("QUILD\\FFACE\\BRAIN.JPG", reddish_photo(0x00400000u)),
        tga_member("QUILD\\FFACE\\BLAST.TGA", every_level()),
        tga_member("QUILD\\FFACE\\CLOUDS.TGA",
                   make_grey(176, 114,
                             [](int32_t x, int32_t y) {
                                 const bool lit = (x / 8 + y % 57 / 8) % 2;
                                 return uint8_t(lit == (y < 57) ? 7 : 0);
                             })),
        jpeg_member("QUILD\\FFACE\\FADE.JPG", every_level()),
    };
}

// Every member of the four effects plus what they read of "quild" and "quild_tv".
inline std::vector<PackMember> scene_members() {
    std::vector<PackMember> all = tv_members();
    all.push_back(wave_member());
    for (auto list : {rot_members(), tower_members(), headrot_members(), fface_members()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

}  // namespace quild::test
