#pragma once

// Makes typefaces from font definitions. The font database keeps the registered factories and
// picks one by the definition's "type", compared without regard to case.

#include <memory>

#include "shared/fontproxy/fonttypeface.h"

class Velloc;

class FontTypefaceFactory
{
public:
    virtual ~FontTypefaceFactory() = default;

    // The type name definitions ask for.
    virtual const char* GetName() const = 0;
    // A typeface named `fontName` from the definition at `definitionPath`, whose "font" table
    // is the current table of `definition`; null (with a trace) when it cannot be made.
    virtual std::unique_ptr<FontTypeface> Create(const char* fontName, const char* definitionPath,
                                                 Velloc& definition) = 0;
};
