// Loads the colour table "coltab.dat" that the blending transitions read:
// 128 rows of 256 bytes, T[k][v] at k * 256 + v. Only the first 32,768 bytes
// are used; a shorter member cannot serve every lookup and is a load failure.
#include "resources/colour_table.h"

#include <string>

#include "core/engine.h"

namespace quild {

void load_colour_table(Engine& engine) {
    constexpr size_t kNeed = 128 * 256;
    std::vector<uint8_t>& table = engine.mixer.colour_table;
    if (!pack_load_member(engine.pack, "coltab.dat", engine.status, table)) {
        table.clear();
        return;
    }
    if (table.size() < kNeed) {
        set_load_failed(engine.status, "coltab.dat: colour table too short (" +
                                           std::to_string(table.size()) + " bytes, need 32768)");
        table.clear();
    }
}

}  // namespace quild
