// sgapack <folder> <archive.sga>
//
// Packs every file below the folder into one data archive; entry names are the paths from the
// folder. Exit code 0 on success, 1 for wrong arguments, 2 when packing failed.

#include <cstdio>
#include <string>

#include "engine/filesystem/archivepacker.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: sgapack <folder> <archive.sga>\n");
        return 1;
    }
    std::string error;
    size_t fileCount = 0;
    if (!fs::ArchivePacker::PackFolder(argv[1], argv[2], &error, &fileCount))
    {
        std::fprintf(stderr, "sgapack: %s\n", error.c_str());
        return 2;
    }
    std::printf("sgapack: %zu files packed into %s\n", fileCount, argv[2]);
    return 0;
}
