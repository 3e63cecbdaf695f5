// quild --clip-params: the parameters of a video clip on a deck, as
// "param,DECK,INDEX,VALUE" sets them and controllers 102-108 drive them.
#pragma once

namespace quild::app {

// Prints the table on stdout; returns 0.
int clip_params();

}  // namespace quild::app
