// Build step of the desktop shell: turns the page files, the window icon and the
// permission set into generated C++ sources.
//
//   shell_gen assets DIST_DIR OUTPUT_CPP
//   shell_gen icon PNG OUTPUT_CPP
//   shell_gen permissions JSON OUTPUT_CPP
//   shell_gen theme CSS OUTPUT_CPP

#include <string>

#include "gen/cpp_writer.hpp"

namespace orvel::shell_gen {
std::string generate_assets(const std::string& dist_dir);
std::string generate_icon(const std::string& png_path);
std::string generate_permissions(const std::string& json_path);
std::string generate_theme(const std::string& css_path);
}  // namespace orvel::shell_gen

int main(int argc, char** argv) {
    using namespace orvel::shell_gen;
    if (argc != 4) fail("usage: shell_gen assets|icon|permissions|theme INPUT OUTPUT_CPP");
    const std::string mode = argv[1];
    std::string out;
    if (mode == "assets") {
        out = generate_assets(argv[2]);
    } else if (mode == "icon") {
        out = generate_icon(argv[2]);
    } else if (mode == "permissions") {
        out = generate_permissions(argv[2]);
    } else if (mode == "theme") {
        out = generate_theme(argv[2]);
    } else {
        fail("unknown mode " + mode);
    }
    write_if_changed(argv[3], out);
    return 0;
}
