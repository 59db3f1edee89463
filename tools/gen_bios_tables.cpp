// Build-time generator: turns the plain-text VGA BIOS data (the two ROM character
// tables, the 9-dot alternates and the mode 13h start-up palette) into a C++ source file for the PC model.
//
//   gen_bios_tables <font8x16.txt> <font8x8.txt> <palette.txt> <alt9x16.txt> <out.cpp>
//
// Every line that is not a comment must parse, every glyph and palette entry must be
// present exactly once, and every value must be in range; anything else stops the build.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    std::fprintf(stderr, "gen_bios_tables: %s:%d: %s\n", file.c_str(), line, why.c_str());
    std::exit(1);
}

std::vector<std::pair<int, std::string>> data_lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, 0, "cannot open");
    std::vector<std::pair<int, std::string>> out;
    std::string s;
    int n = 0;
    while (std::getline(in, s)) {
        ++n;
        if (s.empty() || s[0] == '#') continue;
        out.emplace_back(n, s);
    }
    return out;
}

// Glyphs by code, as the font files give them; `all` wants every code exactly once,
// otherwise any codes may be given, each at most once. Codes not given are cleared in
// `given`.
std::vector<unsigned char> read_glyphs(const std::string& path, int rows, bool all,
                                       std::array<bool, 256>* given = nullptr) {
    std::vector<unsigned char> table(256 * rows);
    std::array<bool, 256> seen{};
    for (auto& [n, s] : data_lines(path)) {
        std::istringstream is(s);
        int code = -1;
        char colon = 0;
        if (!(is >> code >> colon) || colon != ':' || code < 0 || code > 255)
            fail(path, n, "expected '<code>:'");
        if (seen[code]) fail(path, n, "glyph given twice");
        seen[code] = true;
        for (int r = 0; r < rows; ++r) {
            std::string hex;
            if (!(is >> hex) || hex.size() != 2) fail(path, n, "expected two-digit hex bytes");
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            if (*end != '\0') fail(path, n, "bad hex byte " + hex);
            table[code * rows + r] = static_cast<unsigned char>(v);
        }
        std::string extra;
        if (is >> extra) fail(path, n, "too many bytes");
    }
    if (all)
        for (int c = 0; c < 256; ++c)
            if (!seen[c]) fail(path, 0, "glyph " + std::to_string(c) + " missing");
    if (given) *given = seen;
    return table;
}

std::vector<unsigned char> read_font(const std::string& path, int rows) { return read_glyphs(path, rows, true); }

// The alternates: each given code, then its 16 rows.
std::vector<unsigned char> read_alternates(const std::string& path) {
    std::array<bool, 256> given{};
    const std::vector<unsigned char> table = read_glyphs(path, 16, false, &given);
    std::vector<unsigned char> out;
    for (int c = 0; c < 256; ++c) {
        if (!given[c]) continue;
        out.push_back(static_cast<unsigned char>(c));
        out.insert(out.end(), table.begin() + c * 16, table.begin() + c * 16 + 16);
    }
    if (out.empty()) fail(path, 0, "no glyphs");
    return out;
}

std::vector<unsigned char> read_palette(const std::string& path) {
    std::vector<unsigned char> pal(768);
    std::array<bool, 256> seen{};
    for (auto& [n, s] : data_lines(path)) {
        std::istringstream is(s);
        int i = -1, r = -1, g = -1, b = -1;
        if (!(is >> i >> r >> g >> b)) fail(path, n, "expected '<index> <r> <g> <b>'");
        if (i < 0 || i > 255 || seen[i]) fail(path, n, "bad or repeated index");
        for (int v : {r, g, b})
            if (v < 0 || v > 63) fail(path, n, "component outside 0-63");
        seen[i] = true;
        pal[3 * i] = static_cast<unsigned char>(r);
        pal[3 * i + 1] = static_cast<unsigned char>(g);
        pal[3 * i + 2] = static_cast<unsigned char>(b);
    }
    for (int c = 0; c < 256; ++c)
        if (!seen[c]) fail(path, 0, "entry " + std::to_string(c) + " missing");
    return pal;
}

void emit(std::ostream& os, const char* name, const std::vector<unsigned char>& v) {
    os << "const std::uint8_t " << name << "[" << v.size() << "] = {";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i % 16 == 0) os << "\n   ";
        os << ' ' << static_cast<int>(v[i]) << ',';
    }
    os << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: gen_bios_tables font8x16.txt font8x8.txt palette.txt alt9x16.txt out.cpp\n");
        return 2;
    }
    auto f16 = read_font(argv[1], 16);
    auto f8 = read_font(argv[2], 8);
    auto pal = read_palette(argv[3]);
    auto alt = read_alternates(argv[4]);
    std::ostringstream os;
    os << "// Generated at build time from platform/data; do not edit.\n"
          "#include \"rom_tables.h\"\n\nnamespace pc::rom {\n\n";
    emit(os, "font_8x16", f16);
    emit(os, "font_8x8", f8);
    emit(os, "startup_palette", pal);
    emit(os, "font_9x16_alternates", alt);
    os << "const std::size_t font_9x16_alternate_count = " << alt.size() / 17 << ";\n\n";
    os << "}  // namespace pc::rom\n";
    std::ofstream out(argv[5]);
    out << os.str();
    if (!out) fail(argv[5], 0, "cannot write");
    return 0;
}
