// Single-precision sine, cosine and arc tangent that give the same bits on
// every build. C libraries differ in the last bit of sinf and friends (the
// native build's and the browser build's do), and one bit of a rotation
// moves an edge of the mesh by a pixel. These work in double precision with
// our own argument reduction and series, then round once to float, so the
// result is the correctly rounded value for all but a vanishing few inputs,
// and the same on every machine that has IEEE doubles. Where the native C
// library rounds the other way at an angle the show uses, its value is kept.
//
// Accurate for |x| below 2^20 radians; larger arguments still give the same
// result everywhere, only a less accurate one.
#pragma once

namespace quild {

float trig_sin(float x);
float trig_cos(float x);
float trig_atan2(float y, float x);

}  // namespace quild
