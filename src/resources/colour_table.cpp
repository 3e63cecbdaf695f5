// Loads the colour table "coltab.dat" that the blending transitions read:
// 128 rows of 256 bytes, T[k][v] at k * 256 + v. Only the first 32,768 bytes
// are used; a shorter member cannot serve every lookup and is a load failure.
// The usual table, the plain ramp T[k][v] = floor(v * k / 127), is recognised
// here so that the blends compute it instead of looking it up.
#include "resources/colour_table.h"

#include <string>

#include "resources/pack.h"

namespace quild {

void load_colour_table(const Pack& pack, LoadStatus& status, std::vector<uint8_t>& table) {
    constexpr size_t kNeed = 128 * 256;
    if (!pack_load_member(pack, "coltab.dat", status, table)) {
        table.clear();
    } else if (table.size() < kNeed) {
        set_load_failed(status, "coltab.dat: colour table too short (" +
                                    std::to_string(table.size()) + " bytes, need 32768)");
        table.clear();
    }
}

bool is_ramp_colour_table(const std::vector<uint8_t>& table) {
    if (table.size() < 128 * 256) return false;
    for (int32_t k = 0; k < 128; ++k)
        for (int32_t v = 0; v < 256; ++v)
            if (table[size_t(k) * 256 + size_t(v)] != v * k / 127) return false;
    return true;
}

}  // namespace quild
