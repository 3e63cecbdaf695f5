// A head and shoulders drawn from ellipses and lines: the portraits, the face
// strips, the turning head and the start-up picture are all made with it.
#pragma once

#include "canvas.h"

namespace showkit {

struct FaceStyle {
    Rgb skin{224, 178, 150};
    Rgb hair{60, 38, 28};
    Rgb iris{70, 110, 160};
    Rgb lips{180, 80, 80};
    Rgb clothes{40, 50, 90};
    float yaw = 0.0f;          // -1 (turned to the viewer's left) .. 1 (right)
    float hair_length = 0.6f;  // 0 = short crop, 1 = down to the shoulders
    float mouth_open = 0.0f;   // 0..1
    float eyes_open = 1.0f;    // 0 = closed .. 1
    bool beard = false;
    bool shoulders = true;
};

// Draws a head whose face is centred on (cx, cy); `size` is the head's
// half-height in pixels.
void draw_face(Canvas& c, float cx, float cy, float size, const FaceStyle& style);

}  // namespace showkit
