// The house's own rules, read from its sources: no function of 80 lines or more in the
// library, the PC, the host, the font editor or the demonstration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gwtest {
namespace {

namespace fs = std::filesystem;

struct Function {
    std::string where;  // file:line of its first line
    int lines = 0;
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Whether a line at the left margin may begin a function's definition: not a
// preprocessor line, a comment, a closing brace or a declaration of a scope or a type.
bool may_begin_function(const std::string& line) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#' || line[0] == '/' || line[0] == '}' ||
        line[0] == '*')
        return false;
    for (const char* scope : {"namespace", "extern \"C\" {", "struct ", "class ", "enum ", "union ", "typedef "})
        if (starts_with(line, scope)) return false;
    return line.find('(') != std::string::npos;
}

// The functions defined at the left margin of `text`, as the house writes them: the
// signature from the margin, the body closed at the margin ("}", or "});" for a
// function of the page's script).
std::vector<Function> functions_in(const std::string& name, std::istream& text) {
    std::vector<Function> found;
    std::string line;
    int number = 0, begun = 0;
    bool in_signature = false, in_body = false;
    while (std::getline(text, line)) {
        ++number;
        if (in_body) {
            if (!line.empty() && line[0] == '}') {
                found.push_back({name + ":" + std::to_string(begun), number - begun + 1});
                in_body = false;
            }
            continue;
        }
        if (!in_signature && may_begin_function(line)) {
            in_signature = true;
            begun = number;
        }
        if (!in_signature || line.empty()) continue;
        if (line.back() == ';') {
            in_signature = false;  // a declaration
        } else if (line.back() == '{') {
            in_signature = false;
            in_body = true;
        } else if (line.find('}') != std::string::npos) {
            in_signature = false;  // a body on one line
        }
    }
    return found;
}

TEST(House, EveryFunctionIsUnderEightyLines) {
    std::vector<Function> all;
    for (const char* folder : {"src", "platform", "host", "fonted", "demo"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(GW_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".c" && ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            const auto found = functions_in(fs::relative(entry.path(), GW_SOURCE_DIR).string(), in);
            all.insert(all.end(), found.begin(), found.end());
        }
    }
    ASSERT_GT(all.size(), 500u) << "the sources were not read";
    for (const Function& f : all) EXPECT_LT(f.lines, 80) << f.where << " is " << f.lines << " lines long";
    // GW_LIST_FUNCTIONS=N lists those of N lines or more, to see what comes near.
    if (const char* list = std::getenv("GW_LIST_FUNCTIONS"))
        for (const Function& f : all)
            if (f.lines >= std::atoi(list)) std::printf("%d %s\n", f.lines, f.where.c_str());
}

// The reading itself, on a fixture: a function's length runs from its signature's
// first line to its closing brace, declarations and one-line bodies are none.
TEST(House, FunctionsAreMeasuredFromSignatureToClosingBrace) {
    std::istringstream text(
        "int declared(int x);\n"
        "static int one_line(void) { return 1; }\n"
        "namespace {\n"
        "struct Point {\n"
        "    int x;\n"
        "};\n"
        "}  // namespace\n"
        "std::optional<int> long_signature(int a,\n"
        "                                  int b) {\n"
        "    return a + b;\n"
        "}\n"
        "const Row kTable[] = {\n"
        "    {1, 2},\n"
        "};\n"
        "void f() {\n"
        "    auto g = [] {\n"
        "    };\n"
        "}\n"
        "EM_JS(void, js, (int a), {\n"
        "    call(a);\n"
        "});\n");
    const auto found = functions_in("x.cpp", text);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].where, "x.cpp:19");
    EXPECT_EQ(found[2].lines, 3);
    EXPECT_EQ(found[0].where, "x.cpp:8");
    EXPECT_EQ(found[0].lines, 4);
    EXPECT_EQ(found[1].where, "x.cpp:15");
    EXPECT_EQ(found[1].lines, 4);
}

}  // namespace
}  // namespace gwtest
