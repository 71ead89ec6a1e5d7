#pragma once

// The binary form of attribute trees (".attrb", docs/formats/attrib.md): a Chunky folder
// "ATRB" version 1 holding the data chunks "HEAD" (format version, name, content checksum,
// counts), "STRS" (the text table) and "NODE" (the nodes in pre-order). Fields are written
// and read through the byte cursor; every count, index and length is checked against the
// limits of AttributeTree and against the bytes left, and the content checksum of the tree
// read must be the one the header states.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/util/attrib/attributetree.h"
#include "engine/util/attrib/attrreaderror.h"

class AttrBinary
{
public:
    static constexpr uint32_t kFolderVersion = 1;
    static constexpr uint32_t kChunkVersion = 1;

    AttrBinary() = delete;

    // The whole file; `name` is recorded in the header (a reader does not depend on it).
    static std::vector<uint8_t> Write(const AttributeTree& tree, const std::string& name);

    // False (with the error, `tree` unchanged) for anything but a well-formed file. The
    // content checksum, checked against the tree read, goes to `checksum` when given.
    static bool Read(std::span<const uint8_t> bytes, AttributeTree& tree, AttrReadError& error,
                     uint32_t* checksum = nullptr);

    // Whether the bytes start like a Chunky container (text files never do).
    static bool LooksBinary(std::span<const uint8_t> bytes);
    // Reads the binary form when `binary`, else parses the text form.
    static bool ReadForm(bool binary, std::span<const uint8_t> bytes, AttributeTree& tree,
                         AttrReadError& error);
    // ReadForm, giving the tree's content checksum too: a binary file's is checked during the
    // read, so it is not computed a second time.
    static bool ReadFormWithChecksum(bool binary, std::span<const uint8_t> bytes,
                                     AttributeTree& tree, uint32_t& checksum, AttrReadError& error);
};
