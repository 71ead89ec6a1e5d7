#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it, with
// whole-file read and write by path.

#include <fstream>
#include <string>

#include "support/tempfolder.h"

class TestFolder : public testsupport::TempFolder
{
public:
    static std::string Read(const std::string& path) { return testsupport::ReadFile(path); }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream stream(path, std::ios::binary);
        stream << text;
    }
};
