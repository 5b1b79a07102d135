/*
 * Makes the private folder on the first call and keeps it in a function-local static, whose
 * destructor removes it at a normal exit. A failed creation is kept too: later calls return the
 * same empty path without another try.
 */
#include "platform/temp_folder.h"

#include "platform/own_places.h"
#include "platform/text_encoding.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

namespace {

class TempFolder {
public:
    TempFolder()
    {
        const char* bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
        for (const char* base : bases) {
            // A relative base would change its meaning with the working directory.
            if (base == nullptr || base[0] != '/') continue;
            // mkdtemp picks an unused random name and creates it 0700, so no other user can take it.
            std::string pattern = std::string(base) + "/tovik-XXXXXX";
            // mkdtemp writes the chosen name over the six X characters, so pattern then holds the
            // real path. On failure the next base is tried.
            if (mkdtemp(pattern.data()) != nullptr) {
                path_ = pattern;
                SetOwnPlace("temporary folder", Utf8ToGbk(path_));
                return;
            }
        }
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;  // UTF-8
};

}  // namespace

std::string PrivateTempFolder()
{
    static TempFolder folder;
    return Utf8ToGbk(folder.Path());
}
