// The pictures of one show, by member name, each read from the pack once.
//
// Effects ask for their pictures when they load. The first request reads a
// picture with that request's check of kind and size; a later request, by the
// same effect or another, gets the same picture when it passes its own check.
// So effects share pictures in any table order and none of them owns one.
// Pictures in the cache never change while the show runs: an effect that needs
// a changed picture keeps a changed copy of its own.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "resources/image.h"

namespace quild {

struct LoadContext;

struct ImageCache {
    // By the member's lookup name (upper case). A map, so that a picture never
    // moves once an effect holds its address.
    std::map<std::string, Image, std::less<>> pictures;
    // Members whose failure has been reported, so that it is reported once.
    std::set<std::string, std::less<>> named;
};

// The picture `member` if it passes `need`, else null with the reason in the
// load status, once per member: a member that could not be read, or that
// failed an earlier request, is not named again. A picture read for an earlier
// request that fails this one is named with the asking effect ("quild_up reads
// QUILD\HEADROT\COVER.JPG: expected ...").
const Image* request_image(const LoadContext& load, std::string_view member,
                           const ImageExpect& need);

}  // namespace quild
