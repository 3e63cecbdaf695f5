// Head painter: hair behind, neck and shoulders, the head oval with a soft
// light from the upper left, ears, eyes, brows, nose, mouth, hair in front.
// Turning (yaw) slides the features sideways and hides the far ear.
#include "face.h"

#include <algorithm>
#include <cmath>

namespace showkit {
namespace {

Rgb scale(const Rgb& c, float k) {
    return {c[0] * k, c[1] * k, c[2] * k};
}

void draw_eye(Canvas& c, float x, float y, float s, float squash, const FaceStyle& st) {
    const float open = std::max(st.eyes_open, 0.05f);
    fill_ellipse(c, x, y, s * 0.16f * squash, s * 0.075f * open, {240, 236, 230}, 1.0f);
    if (st.eyes_open > 0.2f) {
        fill_ellipse(c, x, y, s * 0.07f * squash, s * 0.07f * open, st.iris, 1.0f);
        fill_ellipse(c, x, y, s * 0.035f * squash, s * 0.035f * open, {15, 12, 12}, 1.0f);
        fill_ellipse(c, x - s * 0.025f, y - s * 0.025f, s * 0.015f, s * 0.015f, {255, 255, 255},
                     0.8f);
    }
    // upper lid line and lashes
    draw_line(c, x - s * 0.17f * squash, y, x, y - s * 0.085f * open, s * 0.02f, {40, 25, 20});
    draw_line(c, x, y - s * 0.085f * open, x + s * 0.17f * squash, y, s * 0.02f, {40, 25, 20});
}

}  // namespace

void draw_face(Canvas& c, float cx, float cy, float size, const FaceStyle& st) {
    const float s = size;
    const float yaw = std::clamp(st.yaw, -1.0f, 1.0f);
    const float turn = std::sqrt(std::max(0.0f, 1.0f - yaw * yaw));  // cos of the turn
    const float rx = s * 0.72f, ry = s;
    const Rgb shadow = scale(st.skin, 0.62f);

    if (st.shoulders) {
        fill_ellipse(c, cx, cy + s * 2.05f, s * 1.55f, s * 0.95f, st.clothes, 2.0f);
        fill_ellipse(c, cx, cy + s * 1.2f, s * 0.45f, s * 0.2f, scale(st.clothes, 0.7f), 2.0f);
    }
    // neck
    fill_rect(c, cx - s * 0.3f, cy + s * 0.5f, cx + s * 0.3f, cy + s * 1.25f, shadow);
    fill_ellipse(c, cx, cy + s * 1.22f, s * 0.3f, s * 0.12f, shadow, 1.5f);
    // long hair behind the head
    if (st.hair_length > 0.3f)
        fill_ellipse(c, cx - yaw * s * 0.15f, cy + s * (st.hair_length * 0.5f), rx * 1.3f,
                     ry * (0.9f + st.hair_length * 0.45f), st.hair, 2.0f);
    // ears: the near one shows more as the head turns
    const float ear_y = cy + s * 0.02f;
    if (yaw < 0.6f)
        fill_ellipse(c, cx - rx * (turn * 0.98f) + yaw * rx * 0.3f, ear_y, s * 0.1f, s * 0.2f,
                     shadow, 1.2f);
    if (yaw > -0.6f)
        fill_ellipse(c, cx + rx * (turn * 0.98f) + yaw * rx * 0.3f, ear_y, s * 0.1f, s * 0.2f,
                     shadow, 1.2f);
    // the head oval, then a light patch towards the upper left
    fill_ellipse(c, cx, cy, rx, ry, shadow, 1.5f);
    fill_ellipse(c, cx - s * 0.05f + yaw * s * 0.1f, cy - s * 0.05f, rx * 0.78f, ry * 0.84f,
                 st.skin, s * 0.12f);
    fill_ellipse(c, cx - s * 0.2f + yaw * s * 0.2f, cy - s * 0.3f, rx * 0.35f, ry * 0.3f,
                 scale(st.skin, 1.08f), s * 0.3f);
    // cheeks
    const float fx = cx + yaw * rx * 0.62f;  // centre line of the features
    const float spread = rx * 0.42f * turn;
    fill_ellipse(c, fx - spread - s * 0.02f, cy + s * 0.28f, s * 0.16f, s * 0.1f,
                 {st.skin[0] * 1.05f, st.skin[1] * 0.82f, st.skin[2] * 0.82f}, s * 0.12f);
    fill_ellipse(c, fx + spread + s * 0.02f, cy + s * 0.28f, s * 0.16f, s * 0.1f,
                 {st.skin[0] * 1.05f, st.skin[1] * 0.82f, st.skin[2] * 0.82f}, s * 0.12f);
    // eyes and brows; the far eye narrows as the head turns
    const float eye_y = cy - s * 0.05f;
    const float left_squash = std::clamp(turn - yaw * 0.3f, 0.15f, 1.0f);
    const float right_squash = std::clamp(turn + yaw * 0.3f, 0.15f, 1.0f);
    if (yaw < 0.85f) draw_eye(c, fx - spread, eye_y, s, left_squash, st);
    if (yaw > -0.85f) draw_eye(c, fx + spread, eye_y, s, right_squash, st);
    const Rgb brow = scale(st.hair, 0.9f);
    draw_line(c, fx - spread - s * 0.17f * left_squash, eye_y - s * 0.14f,
              fx - spread + s * 0.14f * left_squash, eye_y - s * 0.19f, s * 0.045f, brow);
    draw_line(c, fx + spread - s * 0.14f * right_squash, eye_y - s * 0.19f,
              fx + spread + s * 0.17f * right_squash, eye_y - s * 0.14f, s * 0.045f, brow);
    // nose: a shaded ridge, tip and nostrils
    const float nose_x = fx + yaw * s * 0.08f;
    draw_line(c, fx + yaw * s * 0.02f, eye_y + s * 0.05f, nose_x + s * 0.03f, cy + s * 0.3f,
              s * 0.04f, scale(st.skin, 0.8f));
    fill_ellipse(c, nose_x, cy + s * 0.33f, s * 0.09f, s * 0.06f, scale(st.skin, 0.9f), 1.5f);
    fill_ellipse(c, nose_x - s * 0.05f * turn, cy + s * 0.36f, s * 0.025f, s * 0.015f,
                 scale(st.skin, 0.45f), 1.0f);
    fill_ellipse(c, nose_x + s * 0.05f * turn, cy + s * 0.36f, s * 0.025f, s * 0.015f,
                 scale(st.skin, 0.45f), 1.0f);
    // beard under the mouth
    if (st.beard)
        fill_ellipse(c, fx, cy + s * 0.62f, rx * 0.7f * turn + s * 0.1f, s * 0.36f,
                     scale(st.hair, 1.1f), s * 0.06f);
    // mouth
    const float mouth_y = cy + s * 0.55f;
    const float mw = s * 0.22f * (0.4f + 0.6f * turn);
    fill_ellipse(c, fx, mouth_y, mw, s * (0.05f + 0.07f * st.mouth_open), st.lips, 1.2f);
    if (st.mouth_open > 0.1f)
        fill_ellipse(c, fx, mouth_y, mw * 0.7f, s * 0.05f * st.mouth_open, {50, 20, 20}, 1.0f);
    draw_line(c, fx - mw, mouth_y, fx + mw, mouth_y, s * 0.015f, scale(st.lips, 0.55f));
    // hair on top: a cap over the forehead, parted off-centre
    const float top = cy - ry;
    fill_ellipse(c, cx - yaw * s * 0.1f, top + s * 0.28f, rx * 1.04f, s * 0.42f, st.hair, 2.0f);
    fill_ellipse(c, cx + rx * 0.25f - yaw * s * 0.2f, top + s * 0.42f, rx * 0.55f, s * 0.2f,
                 st.hair, 2.5f, -0.3f);
    fill_ellipse(c, cx - rx * 0.5f - yaw * s * 0.1f, top + s * 0.45f, rx * 0.45f, s * 0.22f,
                 st.hair, 2.5f, 0.4f);
    fill_ellipse(c, cx - rx * 0.3f, top + s * 0.18f, rx * 0.4f, s * 0.08f, scale(st.hair, 1.5f),
                 s * 0.08f);
    if (st.hair_length > 0.3f) {
        fill_ellipse(c, cx - rx * 0.95f, cy + s * 0.1f, s * 0.16f, s * 0.7f * st.hair_length,
                     st.hair, 2.0f);
        fill_ellipse(c, cx + rx * 0.95f, cy + s * 0.1f, s * 0.16f, s * 0.7f * st.hair_length,
                     st.hair, 2.0f);
    }
}

}  // namespace showkit
