// STUB: replaced by the start-up image.
#include "resources/splash.h"

namespace quild {
void show_splash(Engine&) {}
}  // namespace quild
