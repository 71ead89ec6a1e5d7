#pragma once

// What an accepted art file path (the marker file, the cover box file...) must hold, for the
// fuzz targets of their readers: it lies inside "DATA:", within its length, with no ".." part.
// Stops the run when it does not.

#include <cstddef>
#include <string>

inline void CheckAcceptedArtFilePath(const std::string& path, size_t maxLength)
{
    const bool inside = path.size() <= maxLength && path.rfind("DATA:", 0) == 0 &&
                        path.find(':', 5) == std::string::npos;
    std::string withSeparators = "\\" + path.substr(inside ? 5 : 0) + "\\";
    for (char& c : withSeparators)
    {
        c = c == '/' ? '\\' : c;
    }
    if (!inside || withSeparators.find("\\..\\") != std::string::npos)
    {
        __builtin_trap();
    }
}
