// quild --list-plugins: the frei0r plugins this machine has, one block each.
#pragma once

namespace quild::app {

// Prints every plugin found (kind, author, parameters with types and
// defaults, whether a replay of it is exact) on stdout; returns 0.
int list_plugins();

}  // namespace quild::app
