/*
 * The default message box writes one "caption: text" line to stderr.
 */
#include "platform/display.h"

#include <cstdio>

namespace quild::platform {

void Display::message_box(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace quild::platform
