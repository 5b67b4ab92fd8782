#include <gtest/gtest.h>

#include "make/linux/compile_commands.h"
#include "make/linux/json_text.h"

namespace kivo {
namespace {

TEST(CompileCommands, KnowsCompilersByNameWithoutCaseDirectoryOrExtension) {
    struct Case {
        const char* program;
        bool compiler;
    } cases[] = {
        {"gcc", true},
        {"/usr/bin/clang++", true},
        {"C:\\WATCOM\\BIN\\WCC386.EXE", true},
        {"BCC.exe", true},
        {"gcc-12", true},
        {"x86_64-linux-gnu-g++", true},
        {"clang++-14", true},
        {"ar", false},
        {"gccgo", false},
        {"mygcc", false},
        {"gcc-new", false},
        {"link", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_compiler(c.program, DEFAULT_COMPILERS), c.compiler) << c.program;
    EXPECT_TRUE(is_compiler("mycc", "mycc cl"));
    EXPECT_FALSE(is_compiler("gcc", "mycc cl"));
}

TEST(CompileCommands, EntryTakesTheSourceFromImplicitOrTheFirstCArgument) {
    struct Case {
        const char* line;
        const char* implicit;
        const char* file;  // nullptr: no entry
        const char* arguments;
    } cases[] = {
        {"cc -c main.c", "main.c", "/p/main.c", "cc|-c|main.c"},
        // $< that is no C source: the first argument that is one.
        {"cl /c x.cpp", "x.h", "/p/x.cpp", "cl|/c|x.cpp"},
        {"cl /c sub\\X.CPP", "", "/p/sub/X.CPP", "cl|/c|sub\\X.CPP"},
        // DOS command-line rules: quotes group and escape.
        {"gcc \"-DA=\\\"b c\\\"\" -c a.c", "a.c", "/p/a.c", "gcc|-DA=\"b c\"|-c|a.c"},
        // The interpreter's redirections and pipes are no arguments.
        {"gcc -c a.c > log 2>err >>all <in 2>&1 -o\\>x | more", "a.c", "/p/a.c", "gcc|-c|a.c|-o>x"},
        {"gcc -c a.c>log", "a.c", "/p/a.c", "gcc|-c|a.c"},
        // A link line compiles nothing; other programs are not compilers.
        {"gcc -o prog a.o b.o", "", nullptr, ""},
        {"copy a.c b.c", "a.c", nullptr, ""},
        {"", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        auto entry = compile_command(c.line, c.implicit, "out.o", "/p", DEFAULT_COMPILERS);
        ASSERT_EQ(entry.has_value(), c.file != nullptr) << c.line;
        if (!entry) continue;
        EXPECT_EQ(entry->file, c.file) << c.line;
        std::string joined;
        for (const std::string& a : entry->arguments) joined += (joined.empty() ? "" : "|") + a;
        EXPECT_EQ(joined, c.arguments) << c.line;
        EXPECT_EQ(entry->output, "/p/out.o");
        EXPECT_EQ(entry->directory, "/p");
    }
}

TEST(CompileCommands, JsonStringsAreAlwaysValid) {
    EXPECT_EQ(json_string("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\u0001\"");
    // Valid UTF-8 passes through; a stray code-page byte becomes its character.
    EXPECT_EQ(json_string("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
    EXPECT_EQ(json_string("x\x82y\xc3"), "\"x\\u0082y\\u00c3\"");
    EXPECT_EQ(json_string("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate is no UTF-8
    EXPECT_EQ(compile_commands_json({}), "[]\n");
}

}  // namespace
}  // namespace kivo
