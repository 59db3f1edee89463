// The library's writable memory, variable by variable: every object its modules define
// in the program's data (what the linker's map says each of the library's objects put
// there, named by the program's symbol table), read as bytes. It finds a variable a new
// module adds without being told of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gwtest {

class LibraryMemory {
public:
    struct Variable {
        std::string name;    // demangled
        std::string object;  // the library's object file that defines it
        const std::uint8_t* address = nullptr;
        std::size_t size = 0;
        std::vector<std::uint8_t> bytes() const { return {address, address + size}; }
    };

    // Every variable of the library, once found; empty, with error() saying why, when
    // the map or the symbol table cannot be read.
    static const std::vector<Variable>& variables();
    static const std::string& error();

    // The bytes of every variable as the program started: kept by keep_start, which the
    // tests' main calls before any test runs.
    static void keep_start();
    static const std::vector<std::vector<std::uint8_t>>& start();
};

}  // namespace gwtest
