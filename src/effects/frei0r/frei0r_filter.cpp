// "filter,DECK,frei0r.NAME": a frei0r filter in a deck's chain. The mixer
// makes per-show data for each place in the chain and calls it on the
// chain's block (the filter's slot) with the picture before it in
// frame.sources[0].
#include "effects/frei0r/frei0r_effect.h"

namespace quild {

extern constinit const EffectEntry effect_frei0r_filter =
    effect_entry<Frei0rEffect<kFrei0rFilter>>();

}  // namespace quild
