// contentsign: writes the signed content catalog over the given files.
//
//   contentsign -k private-key.pem -o folder/content.cat folder/content.bin [folder/file...]
//
// The key is an Ed25519 private key in PEM (PKCS #8); the sample key is
// tools/contentsign/sample-key.pem. The members are listed by their file names in the order
// given and must lie in the catalog's folder. The catalog is written to a temporary file that
// then replaces the old one. Exit code 0 on success, 1 when a file or the key cannot be read or
// the catalog cannot be written, 2 for bad arguments.

#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "game/gamemod/contentmanagement/contentmanager.h"

namespace
{
namespace stdfs = std::filesystem;

int Usage()
{
    std::fprintf(stderr, "usage: contentsign -k private-key.pem -o content.cat file...\n");
    return 2;
}

bool ReadPrivateKey(const std::string& path, ContentManager::PrivateKey& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    size_t size = out.size();
    const bool ok = key != nullptr && EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519 &&
                    EVP_PKEY_get_raw_private_key(key, out.data(), &size) == 1 && size == out.size();
    EVP_PKEY_free(key);
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string keyPath;
    std::string outPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "-k" || argument == "-o") && i + 1 < argc)
        {
            (argument == "-k" ? keyPath : outPath) = argv[++i];
        }
        else if (!argument.empty() && argument[0] != '-')
        {
            files.push_back(argument);
        }
        else
        {
            return Usage();
        }
    }
    if (keyPath.empty() || outPath.empty() || files.empty())
    {
        return Usage();
    }
    ContentManager::PrivateKey key{};
    if (!ReadPrivateKey(keyPath, key))
    {
        std::fprintf(stderr, "contentsign: %s is no Ed25519 private key in PEM\n", keyPath.c_str());
        return 1;
    }
    std::error_code error;
    const stdfs::path folder = stdfs::absolute(outPath, error).parent_path();
    std::vector<std::pair<std::string, std::string>> members;
    for (const std::string& file : files)
    {
        const stdfs::path path = stdfs::absolute(file, error);
        if (error || path.parent_path() != folder)
        {
            std::fprintf(stderr, "contentsign: %s is not in the catalog's folder\n", file.c_str());
            return 1;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open())
        {
            std::fprintf(stderr, "contentsign: cannot open %s\n", file.c_str());
            return 1;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
        {
            std::fprintf(stderr, "contentsign: cannot read %s\n", file.c_str());
            return 1;
        }
        members.emplace_back(path.filename().string(), std::move(bytes));
    }
    std::string catalog;
    if (!ContentManager::SignCatalog(members, key, catalog))
    {
        std::fprintf(stderr, "contentsign: signing failed\n");
        return 1;
    }
    const std::string temporary = outPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << catalog;
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "contentsign: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    stdfs::rename(temporary, outPath, error);
    if (error)
    {
        std::fprintf(stderr, "contentsign: cannot replace %s\n", outPath.c_str());
        stdfs::remove(temporary, error);
        return 1;
    }
    return 0;
}
