#include "gen/cpp_writer.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace orvel::shell_gen {

void fail(const std::string& why) {
    std::cerr << "shell_gen: " << why << "\n";
    std::exit(1);
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string byte_array(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 5 + 16);
    char buf[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned char>(bytes[i]));
        out += buf;
        if (i % 16 == 15) out += '\n';
    }
    return "{\n" + out + "\n}";
}

// JSON escapes quotes, backslashes and controls as C++ reads them.
std::string literal(std::string_view s) { return nlohmann::json(std::string(s)).dump() + "sv"; }

void write_if_changed(const std::string& path, const std::string& content) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::stringstream s;
            s << old.rdbuf();
            if (s.str() == content) return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) fail("cannot write " + path);
}

}  // namespace orvel::shell_gen
