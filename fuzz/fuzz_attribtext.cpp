// Fuzz target: the text parser of attribute files. Input that parses must give a tree whose
// canonical text parses to the same tree, and whose binary form reads back as that tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree, error))
    {
        return 0;
    }
    AttributeTree again;
    if (!AttrText::Parse(AttrText::Write(tree), again, error) || !(again == tree))
    {
        std::abort();
    }
    AttributeTree binary;
    if (!AttrBinary::Read(AttrBinary::Write(tree, "fuzz"), binary, error) || !(binary == tree))
    {
        std::abort();
    }
    return 0;
}
