/*
 * Renders the picture that one output shows of a frame. It parses the outputs text and accepts
 * only exactly one output. It can put that output's test card in place of the frame. It then pads
 * the source frame and builds a warp map at the output's own size. Last, it draws through that map
 * into an image of the same width and height.
 */
#include "output_shot.h"

#include <cstdio>
#include <vector>

#include "core/frame.h"
#include "output/output_map.h"
#include "output/outputs_file.h"
#include "output/warp.h"
#include "show/output_card.h"

namespace manual {

quild::Image output_picture(const uint32_t* frame, const std::string& outputs_text,
                            bool test_card) {
    namespace out = quild::output;
    out::OutputsFile file;
    std::vector<std::string> problems;
    // Both a parse failure and a count other than one print whatever problems the reader collected
    // and return an empty image, whose width of 0 callers can test for.
    if (!out::read_outputs(outputs_text, "shot", file, problems) || file.outputs.size() != 1) {
        for (const std::string& line : problems)
            std::fprintf(stderr, "manual_pictures: %s\n", line.c_str());
        return {};
    }
    const out::OutputSpec& outspec = file.outputs[0];
    std::vector<uint32_t> card;
    if (test_card) {
        card.resize(quild::kFramePixels);
        quild::draw_test_card(outspec, card.data());
        // frame now points into `card`, which lives until the function returns, so pad_picture
        // reads valid memory.
        frame = card.data();
    }
    std::vector<uint32_t> padded(out::kPaddedPixels);
    out::pad_picture({frame, quild::kFrameWidth}, padded.data());
    out::OutputMap map;
    // The map is built for the output's width and height, the same size as `image`, so draw_output
    // fills every pixel of it.
    out::build_map(outspec, outspec.width, outspec.height, map);
    quild::Image image;
    image.kind = quild::kImageColour;
    image.width = outspec.width;
    image.height = outspec.height;
    image.colour.resize(size_t(outspec.width) * size_t(outspec.height));
    out::draw_output(map, {padded.data(), out::kPaddedPitch}, image.colour.data(), outspec.width);
    return image;
}

}  // namespace manual
