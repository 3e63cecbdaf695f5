// `quild --export-web DIR`: the show as a static web page.
//
// DIR receives the page and program of the WebAssembly build (index.html,
// quild_page.js, quild_page.css, quild.js, quild.wasm), the show's pack as
// show.pack.gz with every JPEG member replaced by the picture the native
// decoder makes of it (an uncompressed TGA under the same name, its rows as
// differences: the browser then draws exactly the native frames), the soundtrack as it is (browsers
// decode mp3, Ogg, Opus, FLAC and WAV themselves), the score when one was
// given, and show.json naming them. The page loads nothing from elsewhere.
#pragma once

#include <string>
#include <vector>

#include "resources/pack.h"
#include "show/run_settings.h"

namespace quild::app {

// Writes the page of the show `settings` name (--data, --soundtrack,
// --score) into settings.export_web from the build in settings.web_build;
// returns the exit status (0, or 1 with a message on stderr).
int export_web(const RunSettings& settings);

// The members of the pack at `pack_path` (or of its loose folder) with each
// JPEG member decoded into a TGA picture; false with `error`.
bool web_pack_members(const std::string& pack_path, std::vector<PackMember>& members,
                      std::string& error);

}  // namespace quild::app
