// STUB: replaced by the colour table loader.
#include "resources/colour_table.h"

namespace quild {
void load_colour_table(Engine&) {}
}  // namespace quild
