// Start-up failure bookkeeping.
//
// Every loader that fails sets `load_failed`; start-up tests it between phases.
// The first failure's text is kept so that the program can print one line naming
// what failed (e.g. "member QUILD\TV\3DMAP2.JPG not found") and exit with status 1;
// every failure's text is kept too, for the checker, which lists them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quild {

struct LoadStatus {
    uint8_t load_failed = 0;
    std::string first_error;          // text of the first failure, without the "quild: " prefix
    std::vector<std::string> errors;  // every failure's text, in order
};

// Marks the load as failed; keeps `message` if it is the first failure.
inline void set_load_failed(LoadStatus& status, std::string message) {
    status.errors.push_back(message);
    if (!status.load_failed || status.first_error.empty()) status.first_error = std::move(message);
    status.load_failed = 1;
}

}  // namespace quild
