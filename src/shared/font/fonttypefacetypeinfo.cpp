/*
 * Provides the single shared type info for typefaces, built on first use.
 */
#include "shared/font/fonttypefacetypeinfo.h"

FontTypefaceTypeInfo& FontTypefaceTypeInfo::Instance()
{
    static FontTypefaceTypeInfo instance;
    return instance;
}
