// actionmake: writes an ".action" file from its description, or checks the action files of a
// folder (docs/formats/actionmake.md).
//
//   actionmake <description.lua> <output.action>
//   actionmake --check <folder>
//
// Exits 0, 1 on a usage error, 2 when the description or a checked file failed.

#include <cstdio>
#include <string>
#include <vector>

#include "actiondescription.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check")
    {
        std::vector<std::string> failures;
        const size_t checked = actionmake::CheckFolder(argv[2], failures);
        for (const std::string& failure : failures)
        {
            std::fprintf(stderr, "actionmake: %s\n", failure.c_str());
        }
        std::printf("actionmake: %zu action files checked, %zu failed\n", checked, failures.size());
        return failures.empty() ? 0 : 2;
    }
    if (argc != 3 || argv[1][0] == '-')
    {
        std::fprintf(stderr,
                     "usage: actionmake <description.lua> <output.action>\n"
                     "       actionmake --check <folder>\n");
        return 1;
    }
    std::string error;
    if (!actionmake::MakeActionFile(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "actionmake: %s\n", error.c_str());
        return 2;
    }
    std::printf("actionmake: %s\n", argv[2]);
    return 0;
}
