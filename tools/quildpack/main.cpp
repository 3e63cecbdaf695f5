// quildpack: builds, lists, extracts and checks data packs.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"

namespace {

constexpr const char* kUsage =
    "usage: quildpack create OUT DIR     pack every file under DIR into OUT\n"
    "       quildpack list PACK          print name, offset and size of each member\n"
    "       quildpack extract PACK DIR   write the members as files under DIR\n"
    "       quildpack verify PACK        check the directory; status 1 on a problem\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Help must be the only argument; it goes to stdout with status 0, while usage errors go to
    // stderr with status 2.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) return usage();
    std::string_view command = argv[1];
    // `args` counts the operands after the command, so each check below guarantees that the argv
    // entries it passes exist.
    int args = argc - 2;
    if (command == "create" && args == 2) return quildpack::create_pack(argv[2], argv[3]);
    if (command == "list" && args == 1) return quildpack::list_pack(argv[2]);
    if (command == "extract" && args == 2) return quildpack::extract_pack(argv[2], argv[3]);
    if (command == "verify" && args == 1) return quildpack::verify_pack(argv[2]);
    // An unknown command or a wrong operand count both end here.
    return usage();
}
