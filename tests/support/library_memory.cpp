#include "library_memory.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files.h"
#include "glimwave.h"

namespace gwtest {

namespace {

// A stretch of the program's data that one of the library's objects filled.
struct Range {
    std::uint64_t start = 0, size = 0;
    std::string object;
};

bool is_data_section(const std::string& name) {
    if (name == "COMMON") return true;
    for (const char* prefix : {".data", ".bss", ".tdata", ".tbss"})
        if (name.rfind(prefix, 0) == 0) return name.rfind(".data.rel.ro", 0) != 0;  // relocated, then read-only
    return false;
}

// The library's stretches from GNU ld's map: an input section is a line " SECTION
// ADDRESS SIZE FILE", its name alone on the line and the rest on the next when the name
// is long; lines of symbols ("ADDRESS NAME") and of the script lie between.
std::vector<Range> library_ranges(const std::string& map, std::string& error) {
    std::istringstream in(map);
    std::vector<Range> ranges;
    std::string pending;  // a long section name whose numbers follow on the next line
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w;
        std::istringstream words(line);
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        const bool section_line = line.size() > 1 && line[0] == ' ' && line[1] != ' ';
        std::string section;
        if (section_line && w.size() == 1) {
            pending = w[0];
            continue;
        }
        if (section_line) {
            section = w[0];
            w.erase(w.begin());
        } else if (!pending.empty()) {
            section = pending;
        }
        pending.clear();
        if (section.empty() || w.size() < 3 || w[0].rfind("0x", 0) != 0 || w[1].rfind("0x", 0) != 0) continue;
        std::string file = w[2];
        for (std::size_t i = 3; i < w.size(); ++i) file += " " + w[i];
        if (!is_data_section(section) || file.find("libglimwave.a(") == std::string::npos) continue;
        const std::uint64_t n = std::strtoull(w[1].c_str(), nullptr, 16);
        if (n) ranges.push_back({std::strtoull(w[0].c_str(), nullptr, 16), n, file.substr(file.find('(') + 1, file.size() - file.find('(') - 2)});
    }
    if (ranges.empty()) error = "the map names no data of libglimwave.a";
    return ranges;
}

std::string demangled(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    std::free(d);
    return out;
}

std::vector<LibraryMemory::Variable> find_variables(std::string& error) {
    const std::string map = read_file(GW_TESTS_LINK_MAP);
    if (map.empty()) {
        error = std::string("cannot read the linker's map ") + GW_TESTS_LINK_MAP;
        return {};
    }
    const std::vector<Range> ranges = library_ranges(map, error);
    if (ranges.empty()) return {};
    // The program's symbol table: every object's place as linked, and its size.
    const std::string elf = read_file("/proc/self/exe");
    if (elf.size() < sizeof(Elf64_Ehdr) || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0) {
        error = "cannot read the program's own file";
        return {};
    }
    Elf64_Ehdr eh;
    std::memcpy(&eh, elf.data(), sizeof eh);
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, elf.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    struct Symbol {
        std::string name;
        std::uint64_t value, size;
    };
    std::vector<Symbol> symbols;
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_SYMTAB) continue;
        const Elf64_Shdr strings = section(sh.sh_link);
        for (std::uint64_t at = sh.sh_offset; at + sizeof(Elf64_Sym) <= sh.sh_offset + sh.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym s;
            std::memcpy(&s, elf.data() + at, sizeof s);
            const int type = ELF64_ST_TYPE(s.st_info);
            if ((type != STT_OBJECT && type != STT_TLS) || s.st_size == 0) continue;
            symbols.push_back({elf.c_str() + strings.sh_offset + s.st_name, s.st_value, s.st_size});
        }
    }
    // Where the program was loaded: a variable of the library's, as linked and as it is.
    std::uint64_t linked_draw_page = 0;
    for (const Symbol& s : symbols)
        if (s.name == "_draw_page") linked_draw_page = s.value;
    if (!linked_draw_page) {
        error = "the program's symbol table has no _draw_page";
        return {};
    }
    const std::uint64_t bias = reinterpret_cast<std::uintptr_t>(&_draw_page) - linked_draw_page;
    std::vector<LibraryMemory::Variable> out;
    for (const Symbol& s : symbols) {
        // The compiler's own pointers to the exception personality, set as the program
        // loads, and the sanitizer's markers beside each global.
        if (s.name.rfind("DW.ref.", 0) == 0 || s.name.rfind("__odr_asan", 0) == 0 || s.name.rfind("__asan", 0) == 0)
            continue;
        for (const Range& r : ranges)
            if (s.value >= r.start && s.value + s.size <= r.start + r.size) {
                out.push_back({demangled(s.name.c_str()), r.object,
                               reinterpret_cast<const std::uint8_t*>(s.value + bias), std::size_t(s.size)});
                break;
            }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.address == b.address; }),
              out.end());
    if (out.empty()) error = "no symbol lies in the library's data";
    return out;
}

std::string g_error;

}  // namespace

const std::vector<LibraryMemory::Variable>& LibraryMemory::variables() {
    static const std::vector<Variable> v = find_variables(g_error);
    return v;
}

const std::string& LibraryMemory::error() {
    variables();
    return g_error;
}

namespace {
std::vector<std::vector<std::uint8_t>>& kept() {
    static std::vector<std::vector<std::uint8_t>> k;
    return k;
}
}  // namespace

void LibraryMemory::keep_start() {
    kept().clear();
    for (const Variable& v : variables()) kept().push_back(v.bytes());
}

const std::vector<std::vector<std::uint8_t>>& LibraryMemory::start() { return kept(); }

}  // namespace gwtest
