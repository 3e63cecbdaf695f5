// "fader,frei0r.NAME": a two-input frei0r mixer as the transition. The mixer
// calls it on the fader's slot with the down deck's picture in
// frame.sources[0] and the up deck's in frame.sources[1], and blends its
// output over the down deck by the fader.
#include "effects/frei0r/frei0r_effect.h"

namespace quild {

extern constinit const EffectEntry effect_frei0r_mixer =
    effect_entry<Frei0rEffect<kFrei0rMixer2>>();

}  // namespace quild
