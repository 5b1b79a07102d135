#include "common/path_helpers.h"

#include "common/string_helpers.h"
#include "platform/text_encoding.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Full paths are formed in a buffer of this size; longer ones cannot be formed.
constexpr std::size_t kFullPathBufferSize = 1024;

// Length of the character that starts at i: a lead byte takes the next byte as its trail. Four-byte
// GB18030 sequences walk as two such pairs, whose second bytes are digits, so they stay aligned too.
std::size_t CharLengthAt(std::string_view text, std::size_t i)
{
    return IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool IsSeparatorByte(char c)
{
    return c == '/' || c == '\\';
}

// Offsets of the single-byte characters equal to one of chars, in order.
std::vector<std::size_t> FindChars(std::string_view text, std::string_view chars)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < text.size(); i += CharLengthAt(text, i)) {
        if (CharLengthAt(text, i) == 1 && chars.find(text[i]) != std::string_view::npos) found.push_back(i);
    }
    return found;
}

std::size_t FindLast(std::string_view text, std::string_view chars)
{
    const auto found = FindChars(text, chars);
    return found.empty() ? std::string_view::npos : found.back();
}

std::string ReplaceChars(std::string text, char from, char to)
{
    for (const std::size_t i : FindChars(text, std::string_view(&from, 1)))
        text[i] = to;
    return text;
}

bool EndsWithSeparator(std::string_view text)
{
    return !text.empty() && FindLast(text, "/\\") == text.size() - 1;
}

// Copies text into a 260-byte field without cutting a double-byte character; returns the length kept.
int CopyCut(char* out, std::string_view text, std::size_t size)
{
    CopyStringN(out, std::string(text).c_str(), static_cast<int>(size));
    return static_cast<int>(std::strlen(out));
}

// The full path when it fits the resolution buffer.
bool ResolveFullPath(const char* path, std::string& fullPath)
{
    return path != nullptr && GetFullPathName(path, fullPath) && fullPath.size() < kFullPathBufferSize;
}

std::string LastComponent(const std::string& fullPath)
{
    return fullPath.substr(fullPath.find_last_of('/') + 1);
}

}  // namespace

std::string GetPathDrive(const std::string& path)
{
    if (path.size() >= 2 && CharLengthAt(path, 0) == 1 && path[1] == ':') return path.substr(0, 2);
    return {};
}

std::string GetPathFolder(const std::string& path)
{
    const std::size_t last = FindLast(path, "/\\");
    if (last == std::string::npos) return {};
    // A name right below the root keeps the root, as "/" is a folder and "" is none.
    std::string folder = last + 1 == path.size() ? path : path.substr(0, last == 0 ? 1 : last);
    return HasForwardSlash(path) ? ToForwardSlashes(folder) : ToBackslashes(folder);
}

std::string GetPathFileName(const std::string& path)
{
    const std::size_t last = FindLast(path, "/\\");
    if (last != std::string::npos) return path.substr(last + 1);
    if (path.size() == 2 && !GetPathDrive(path).empty()) return {};
    return path;
}

std::string GetPathExtension(const std::string& path)
{
    const std::string name = GetPathFileName(path);
    const std::size_t dot = FindLast(name, ".");
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string GetPathTitle(const std::string& path)
{
    const std::string name = GetPathFileName(path);
    return name.substr(0, FindLast(name, "."));
}

std::string ToForwardSlashes(const std::string& path)
{
    return ReplaceChars(path, '\\', '/');
}

std::string ToBackslashes(const std::string& path)
{
    return ReplaceChars(path, '/', '\\');
}

BOOL HasForwardSlash(const std::string& path)
{
    return FindLast(path, "/") != std::string::npos;
}

bool GetFullPathName(const std::string& path, std::string& fullPath)
{
    fullPath.clear();
    if (path.empty()) return false;
    std::string base;
    if (!IsSeparatorByte(path[0])) {
        base = CurrentFolder();
        if (base.empty()) return false;
        base += '/';
    }
    // Only the given part is rewritten: a '\' inside a name of the current folder is no separator.
    const std::string joined = base + ToForwardSlashes(path);

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);  // after ToForwardSlashes every '/' is a separator
        if (end == std::string::npos) end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (const auto& part : parts)
        fullPath += '/' + part;
    if (fullPath.empty() || EndsWithSeparator(path)) fullPath += '/';
    return true;
}

BOOL GetFullPathFilePart(const char* path, char* out)
{
    std::string fullPath;
    const std::string part = ResolveFullPath(path, fullPath) ? LastComponent(fullPath) : std::string();
    CopyCut(out, part, MAX_PATH);
    return !part.empty();
}

int GetPathDisplayName(const char* path, char* out)
{
    std::string fullPath;
    if (ResolveFullPath(path, fullPath) && !LastComponent(fullPath).empty())
        return CopyCut(out, LastComponent(fullPath), MAX_PATH);
    const std::string_view text = path != nullptr ? path : "";
    if (text.size() >= 2 && text[1] == ':')
        return CopyCut(out, std::string("(") + text[0] + "-drive)", MAX_PATH);
    if (text.size() >= 2 && IsSeparatorByte(text[0]) && IsSeparatorByte(text[1])) {
        if (ResolveFullPath(path + 2, fullPath) && !LastComponent(fullPath).empty())
            return CopyCut(out, LastComponent(fullPath), MAX_PATH);
        return CopyCut(out, "(root)", MAX_PATH);
    }
    return CopyCut(out, "(unknown)", MAX_PATH);
}

BOOL GetParentFolderPath(const char* path, char* out)
{
    std::string fullPath;
    if (!ResolveFullPath(path, fullPath)) {
        CopyCut(out, path != nullptr ? path : "", MAX_PATH);
        return FALSE;
    }
    const std::size_t last = fullPath.find_last_of('/');
    CopyCut(out, last == 0 ? "/" : fullPath.substr(0, last), MAX_PATH);
    return TRUE;
}

BOOL IsPathFileName(const char* path, const char* name)
{
    std::string fullPath;
    return name != nullptr && ResolveFullPath(path, fullPath) && LastComponent(fullPath) == name;
}

std::string JoinPathText(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return EndsWithSeparator(folder) ? folder + name : folder + '/' + name;
}

int JoinPath(char* out, const char* folder, const char* name)
{
    return CopyCut(out, JoinPathText(folder != nullptr ? folder : "", name != nullptr ? name : ""), MAX_PATH);
}

void AddTrailingBackslash(std::string& path)
{
    path.erase(path.find_last_not_of(" \t\r\n\v\f") + 1);
    if (!EndsWithSeparator(path)) path += '/';
}
