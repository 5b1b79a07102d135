/*
 * Keeps each key container in a file of its own below the user's configuration folder.
 * KeyContainerPath turns a name into the path that the other functions take. The content is one
 * flags byte followed by the private key blob, and it passes through CryptProtectData before
 * writing and CryptUnprotectData after reading.
 */
#include "platform/key_containers.h"

#include "platform/data_protection.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <openssl/crypto.h>

namespace {

constexpr char kDescription[] = "tovik key container";
constexpr BYTE kExportable = 0x1;

// Container names come from login names: every byte but letters, digits, '.', '_' and '-' is written
// as %XX, so a name is always one plain file name, whatever bytes it holds.
std::string FileNameOf(const std::string& name)
{
    std::string file;
    for (const unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-') {
            file += static_cast<char>(c);
        } else {
            char escaped[4];
            // "a b" becomes "a%20b". '%' is escaped as well, so two different names cannot give
            // the same file name. The buffer holds '%', two digits and the terminating zero.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            file += escaped;
        }
    }
    // These two consist of permitted characters but name folders; ".." becomes "%2E.".
    if (file == "." || file == "..") file = "%2E" + file.substr(1);
    return file;
}

bool WriteProtected(const std::string& path, const std::vector<BYTE>& content)
{
    std::vector<BYTE> protectedContent;
    if (!CryptProtectData(content, kDescription, CRYPTPROTECT_UI_FORBIDDEN, protectedContent)) return false;
    const std::string folder = path.substr(0, path.rfind('/'));
    return CreateFolderTree(folder) &&
           WritePrivateFileAtomically(path,
                                      std::string_view(reinterpret_cast<const char*>(protectedContent.data()),
                                                       protectedContent.size()));
}

}  // namespace

std::string KeyContainerPath(const std::string& name, bool machineScope)
{
    if (name.empty()) return {};
    return UserConfigHome() + "/tovik/keys/" + (machineScope ? "machine/" : "user/") + FileNameOf(name);
}

bool CreateKeyContainer(const std::string& path)
{
    // Without this check the empty content written below would replace a stored key pair.
    if (PathExists(path)) {
        errno = EEXIST;
        return false;
    }
    return WriteProtected(path, {});
}

bool ReadContainerKeyPair(const std::string& path, std::vector<BYTE>& privateKeyBlob, bool& exportable)
{
    std::string bytes;
    std::vector<BYTE> content;
    if (!ReadWholeFile(path, bytes) ||
        !CryptUnprotectData(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), 0,
                            content) ||
        content.size() < 2)
        return false;
    exportable = (content[0] & kExportable) != 0;
    privateKeyBlob.assign(content.begin() + 1, content.end());
    OPENSSL_cleanse(content.data(), content.size());
    return true;
}

bool WriteContainerKeyPair(const std::string& path, const std::vector<BYTE>& privateKeyBlob, bool exportable)
{
    std::vector<BYTE> content;
    // Reserving the full size keeps the vector from reallocating as it grows, which would leave a
    // copy of the key in freed memory that the wipe below does not reach.
    content.reserve(privateKeyBlob.size() + 1);
    content.push_back(exportable ? kExportable : 0);
    content.insert(content.end(), privateKeyBlob.begin(), privateKeyBlob.end());
    const bool written = WriteProtected(path, content);
    OPENSSL_cleanse(content.data(), content.size());
    return written;
}
