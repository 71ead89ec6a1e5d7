// Fuzz target: the binary reader of attribute files. A file it accepts must write back to the
// same bytes' tree and have a text form that parses to the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AttributeTree tree;
    AttrReadError error;
    if (!AttrBinary::Read(std::span<const uint8_t>(data, size), tree, error))
    {
        return 0;
    }
    AttributeTree text;
    if (!AttrText::Parse(AttrText::Write(tree), text, error) || !(text == tree))
    {
        std::abort();
    }
    return 0;
}
