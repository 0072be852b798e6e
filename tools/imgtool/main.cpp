/*
 * Keeps the table of commands that each command file's static Registration fills in, and runs the
 * command named by the first argument with the remaining arguments. A missing or unknown command
 * prints every usage line and exits with 2; a command that throws has its message printed and
 * exits with 1.
 */
#include "Command.h"

#include <cstdio>
#include <exception>
#include <map>

namespace imgtool {
namespace {
struct Entry {
    std::string usage;
    Handler handler;
};
// The table is a function-local static, so it exists before any Registration in another file is
// constructed, whatever order static initialisation takes.
std::map<std::string, Entry>& commands()
{
    static std::map<std::string, Entry> table;
    return table;
}
} // namespace

Registration::Registration(const char* name, const char* usage, Handler handler)
{
    // A second registration under the same name replaces the first.
    commands()[name] = Entry{usage, std::move(handler)};
}

} // namespace imgtool

int main(int argc, char** argv)
{
    using namespace imgtool;
    if (argc < 2 || !commands().count(argv[1])) {
        std::fprintf(stderr, "usage: imgtool COMMAND ARGS...\n");
        // The map is ordered, so the usage lines come out sorted by command name.
        for (const auto& [name, entry] : commands())
            std::fprintf(stderr, "  imgtool %s %s\n", name.c_str(), entry.usage.c_str());
        return 2;
    }
    Args args(argv + 2, argv + argc);
    try {
        return commands()[argv[1]].handler(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "imgtool: %s\n", e.what());
        return 1;
    }
}
