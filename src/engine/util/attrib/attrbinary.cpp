#include "engine/util/attrib/attrbinary.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attrtext.h"

namespace
{
constexpr fs::ChunkId kFolderId("ATRB");
constexpr fs::ChunkId kHeadId("HEAD");
constexpr fs::ChunkId kStringsId("STRS");
constexpr fs::ChunkId kNodesId("NODE");
constexpr size_t kMaxNameBytes = 1024;
// Every node brings at most a label and a value, and text 0 is the empty text.
constexpr size_t kMaxTexts = 2 * AttributeTree::kMaxNodes + 1;
constexpr size_t kNodeBytes = 9;  // the smallest node: kind, label, value or child count

struct Header
{
    uint32_t version = 0;
    std::string name;
    uint32_t checksum = 0;
    uint32_t textCount = 0;
    uint32_t nodeCount = 0;
};

// The texts of a tree, each once, with the index each of the tree's text indices maps to.
struct TextTable
{
    std::vector<std::string_view> texts{std::string_view()};
    std::vector<uint32_t> remap;

    explicit TextTable(const AttributeTree& tree) : remap(tree.GetTextCount(), 0)
    {
        std::unordered_map<std::string_view, uint32_t> seen;
        seen.emplace(std::string_view(), 0);
        for (uint32_t i = 1; i < tree.GetTextCount(); ++i)
        {
            const std::string_view text = tree.GetText(i);
            const auto [at, added] = seen.emplace(text, static_cast<uint32_t>(texts.size()));
            if (added)
            {
                texts.push_back(text);
            }
            remap[i] = at->second;
        }
    }
};

void WriteChunk(fs::Chunky& chunky, fs::ChunkId id, const std::vector<uint8_t>& payload)
{
    chunky.WriteDataChunk(id, AttrBinary::kChunkVersion);
    chunky.GetAdapter().WriteBytes(payload.data(), payload.size());
    chunky.PopChunk();
}

// The payload of the next data chunk, which must have this id and the known version: the
// bytes in place in the file, which `stream` reads from its start.
std::span<const uint8_t> ReadChunk(fs::Chunky& chunky, fs::RamStream& stream,
                                   std::span<const uint8_t> file, fs::ChunkId id)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, AttrBinary::kChunkVersion);
    if (header.GetVersion() != AttrBinary::kChunkVersion)
    {
        throw fs::Chunky::Exception("chunk " + id.ToString() + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    const uint64_t start = stream.Tell();
    if (start > file.size() || header.GetSize() > file.size() - start)
    {
        throw fs::Chunky::Exception("chunk " + id.ToString() + " larger than its file");
    }
    chunky.PopChunk();
    return file.subspan(static_cast<size_t>(start), header.GetSize());
}

class NodeReader
{
public:
    NodeReader(const Header& header, std::string_view textBlock,
               const std::vector<std::string_view>& texts, AttrReadError& error)
        : m_header(header), m_textBlock(textBlock), m_texts(texts), m_error(error)
    {
    }

    bool Run(std::span<const uint8_t> payload, AttributeTree& tree)
    {
        base::ByteReader in(payload);
        uint32_t count = 0;
        if (!in.ReadCount(count, AttributeTree::kMaxNodes, kNodeBytes) ||
            count != m_header.nodeCount || count == 0)
        {
            return Fail("node count does not match the header or the chunk");
        }
        AttrBuilder builder;
        builder.SetTextsInBlock(m_textBlock, m_texts);
        builder.ReserveNodes(count);
        std::vector<uint32_t> open;  // children still to come, per open table
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t kind = 0;
            uint32_t label = 0;
            uint32_t value = 0;
            in.ReadU8(kind);
            in.ReadU32(label);
            in.ReadU32(value);
            if (in.HasFailed())
            {
                return Fail("truncated node " + std::to_string(i));
            }
            if (kind >= kAttrKindCount || label >= m_texts.size() ||
                m_texts[label].size() > AttributeTree::kMaxLabelBytes)
            {
                return Fail("malformed node " + std::to_string(i));
            }
            const auto nodeKind = static_cast<AttrKind>(kind);
            if (i == 0)
            {
                if (nodeKind != AttrKind::Table || label != 0 || value > count - 1)
                {
                    return Fail("the first node is not the root table");
                }
                open.push_back(value);
                continue;
            }
            while (!open.empty() && open.back() == 0)
            {
                open.pop_back();
                builder.EndTable();
            }
            if (open.empty())
            {
                return Fail("node " + std::to_string(i) + " lies outside the root table");
            }
            --open.back();
            if (open.size() == 1 && label == 0)
            {
                return Fail("node " + std::to_string(i) + " at the top has no label");
            }
            if (nodeKind == AttrKind::Table)
            {
                if (value > count - 1 - i || open.size() > AttributeTree::kMaxDepth)
                {
                    return Fail("table node " + std::to_string(i) + " is malformed");
                }
                builder.BeginTableAt(label);
                open.push_back(value);
                continue;
            }
            if (value >= m_texts.size() || !IsValidLeaf(nodeKind, m_texts[value]))
            {
                return Fail("leaf node " + std::to_string(i) + " has a malformed value");
            }
            builder.LeafAt(nodeKind, label, value);
        }
        for (const uint32_t left : open)
        {
            if (left != 0)
            {
                return Fail("a table's children end early");
            }
        }
        if (!in.IsAtEnd())
        {
            return Fail("bytes after the last node");
        }
        AttributeTree read = builder.Finish();
        if (read.ComputeContentChecksum() != m_header.checksum)
        {
            return Fail("the content checksum does not match the header");
        }
        tree = std::move(read);
        return true;
    }

private:
    static bool IsValidLeaf(AttrKind kind, std::string_view value)
    {
        switch (kind)
        {
            case AttrKind::String:
                return true;
            case AttrKind::Number:
                return AttrText::IsNumberText(value);
            case AttrKind::Bool:
                return value == "true" || value == "false";
            case AttrKind::Loc:
                return AttrText::IsLocText(value);
            case AttrKind::Table:
                break;
        }
        return false;
    }

    bool Fail(const std::string& message)
    {
        m_error.message = message;
        return false;
    }

    const Header& m_header;
    std::string_view m_textBlock;  // the text chunk every text lies in
    const std::vector<std::string_view>& m_texts;
    AttrReadError& m_error;
};
}  // namespace

std::vector<uint8_t> AttrBinary::Write(const AttributeTree& tree, const std::string& name)
{
    const TextTable table(tree);

    std::vector<uint8_t> head;
    base::ByteWriter headOut(head);
    headOut.WriteU32(AttributeTree::kVersion);
    headOut.WriteByteArray(std::string_view(name).substr(0, kMaxNameBytes));
    headOut.WriteU32(tree.ComputeContentChecksum());
    headOut.WriteU32(static_cast<uint32_t>(table.texts.size()));
    headOut.WriteU32(static_cast<uint32_t>(tree.GetNodeCount()));

    std::vector<uint8_t> strings;
    base::ByteWriter stringsOut(strings);
    stringsOut.WriteU32(static_cast<uint32_t>(table.texts.size()));
    for (const std::string_view text : table.texts)
    {
        stringsOut.WriteByteArray(text);
    }

    // Pre-order from the root, following the child lists.
    std::vector<uint8_t> nodes;
    base::ByteWriter nodesOut(nodes);
    nodesOut.WriteU32(static_cast<uint32_t>(tree.GetNodeCount()));
    std::vector<uint32_t> pending{AttributeTree::kRoot};
    while (!pending.empty())
    {
        const AttrNode& node = tree.GetNode(pending.back());
        pending.pop_back();
        nodesOut.WriteU8(static_cast<uint8_t>(node.kind));
        nodesOut.WriteU32(table.remap[node.label]);
        if (node.kind == AttrKind::Table)
        {
            nodesOut.WriteU32(node.childCount);
            for (uint32_t i = node.childCount; i > 0; --i)
            {
                pending.push_back(tree.GetChild(node, i - 1));
            }
        }
        else
        {
            nodesOut.WriteU32(table.remap[node.value]);
        }
    }

    fs::RamStream stream;
    stream.Open(head.size() + strings.size() + nodes.size() + 256, fs::ByteStream::ModeWrite);
    {
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk(kFolderId, kFolderVersion);
        WriteChunk(chunky, kHeadId, head);
        WriteChunk(chunky, kStringsId, strings);
        WriteChunk(chunky, kNodesId, nodes);
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool AttrBinary::Read(std::span<const uint8_t> bytes, AttributeTree& tree, AttrReadError& error)
{
    if (bytes.size() > AttributeTree::kMaxFileBytes)
    {
        error.message = "the file is larger than 16 MiB";
        return false;
    }
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    Header header;
    std::span<const uint8_t> strings;
    std::span<const uint8_t> nodes;
    try
    {
        const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kFolderId, kFolderVersion);
        if (folder.GetVersion() != kFolderVersion)
        {
            error.message =
                "unknown version " + std::to_string(folder.GetVersion()) + " of the ATRB folder";
            return false;
        }
        const std::span<const uint8_t> head = ReadChunk(chunky, stream, bytes, kHeadId);
        base::ByteReader in(head);
        in.ReadU32(header.version);
        in.ReadByteArray(header.name, kMaxNameBytes);
        in.ReadU32(header.checksum);
        in.ReadU32(header.textCount);
        in.ReadU32(header.nodeCount);
        if (in.HasFailed() || !in.IsAtEnd())
        {
            error.message = "malformed HEAD chunk";
            return false;
        }
        if (header.version != AttributeTree::kVersion)
        {
            error.message = "unknown attribute format version " + std::to_string(header.version);
            return false;
        }
        strings = ReadChunk(chunky, stream, bytes, kStringsId);
        nodes = ReadChunk(chunky, stream, bytes, kNodesId);
        chunky.PopChunk();
    }
    catch (const fs::ByteStream::Exception& failure)
    {
        error.message = failure.what();
        return false;
    }

    base::ByteReader in(strings);
    uint32_t count = 0;
    if (!in.ReadCount(count, kMaxTexts, 4) || count != header.textCount || count == 0)
    {
        error.message = "text count does not match the header or the chunk";
        return false;
    }
    std::vector<std::string_view> texts;
    texts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        std::span<const uint8_t> text;
        if (!in.ReadU32(length) || length > AttributeTree::kMaxTextBytes || !in.Take(length, text))
        {
            error.message = "text " + std::to_string(i) + " is truncated or too long";
            return false;
        }
        texts.emplace_back(reinterpret_cast<const char*>(text.data()), text.size());
        if (!AttrText::IsValidText(texts.back()) || (i == 0 && length != 0))
        {
            error.message = "text " + std::to_string(i) + " is malformed";
            return false;
        }
    }
    if (!in.IsAtEnd())
    {
        error.message = "bytes after the last text";
        return false;
    }
    const std::string_view block(reinterpret_cast<const char*>(strings.data()), strings.size());
    return NodeReader(header, block, texts, error).Run(nodes, tree);
}

bool AttrBinary::LooksBinary(std::span<const uint8_t> bytes)
{
    static constexpr char kTag[] = "AFL2CHNK";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kTag, 8) == 0;
}

bool AttrBinary::ReadForm(bool binary, std::span<const uint8_t> bytes, AttributeTree& tree,
                          AttrReadError& error)
{
    if (binary)
    {
        return Read(bytes, tree, error);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return AttrText::Parse(text, tree, error);
}
