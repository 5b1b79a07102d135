#include "platform/registry_tree.h"

#include "platform/text_encoding.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <charconv>

namespace {

// The file starts with this line and ends with "end\n"; a file cut short therefore never parses.
constexpr std::string_view kFileHeader = "TovikRegistry 1\n";
constexpr std::string_view kFileEnd = "end\n";
// A saved key's first line: this, 64 hexadecimal digits of the checksum, a line break.
constexpr std::string_view kSavedKeyHeader = "TovikSavedKey 1 ";
constexpr std::size_t kChecksumDigits = 64;

std::string ChecksumText(std::string_view bytes)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

unsigned char UpperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

void AppendKeyRecords(const RegistryKeyNode& key, int depth, std::string& out)
{
    for (const RegistryValue& value : key.values) {
        out += "V " + std::to_string(value.type) + " " + std::to_string(value.name.size()) + " " +
               std::to_string(value.data.size()) + "\n";
        out += value.name;
        out += value.data;
        out += "\n";
    }
    for (const auto& sub : key.subKeys) {
        out += "K " + std::to_string(depth + 1) + " " + std::to_string(sub->name.size()) + "\n";
        out += sub->name;
        out += "\n";
        AppendKeyRecords(*sub, depth + 1, out);
    }
}

// Reads the numbers of one record line ("X n n ...\n") at the position and moves past it.
bool ReadRecordLine(std::string_view bytes, std::size_t& position, char& kind,
                    std::vector<std::uint64_t>& numbers)
{
    const std::size_t end = bytes.find('\n', position);
    if (end == std::string_view::npos || end - position < 1) return false;
    std::string_view line = bytes.substr(position, end - position);
    position = end + 1;
    kind = line[0];
    line.remove_prefix(1);
    numbers.clear();
    while (!line.empty()) {
        if (line[0] != ' ') return false;
        line.remove_prefix(1);
        std::uint64_t number = 0;
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), number);
        if (error != std::errc() || next == line.data()) return false;
        line.remove_prefix(next - line.data());
        numbers.push_back(number);
    }
    return true;
}

// Takes length bytes and the line break behind them.
bool ReadPayload(std::string_view bytes, std::size_t& position, std::uint64_t length,
                 std::string_view& payload)
{
    if (length >= bytes.size() - position) return false;
    payload = bytes.substr(position, length);
    position += length;
    return bytes[position++] == '\n';
}

}  // namespace

int CompareNamesIgnoringCase(std::string_view a, std::string_view b)
{
    bool trailByte = false;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        unsigned char ca = a[i], cb = b[i];
        if (!trailByte) {
            ca = UpperAscii(ca);
            cb = UpperAscii(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        trailByte = !trailByte && IsGbkLeadByte(ca);
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::string> SplitKeyPath(std::string_view path)
{
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (IsGbkLeadByte(c) && i + 1 < path.size()) {
            name += c;
            name += path[++i];  // a trail byte may be '\' and does not separate
        } else if (c == '\\') {
            if (!name.empty()) names.push_back(std::move(name));
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

RegistryKeyNode* RegistryKeyNode::FindSubKey(std::string_view subName) const
{
    for (const auto& sub : subKeys) {
        if (CompareNamesIgnoringCase(sub->name, subName) == 0) return sub.get();
    }
    return nullptr;
}

RegistryKeyNode* RegistryKeyNode::AddSubKey(std::string_view subName)
{
    const auto place = std::lower_bound(
        subKeys.begin(), subKeys.end(), subName,
        [](const auto& sub, std::string_view n) { return CompareNamesIgnoringCase(sub->name, n) < 0; });
    if (place != subKeys.end() && CompareNamesIgnoringCase((*place)->name, subName) == 0) return place->get();
    auto created = std::make_unique<RegistryKeyNode>();
    created->name = subName;
    return subKeys.insert(place, std::move(created))->get();
}

bool RegistryKeyNode::RemoveSubKey(std::string_view subName)
{
    const auto found = std::find_if(subKeys.begin(), subKeys.end(), [&](const auto& sub) {
        return CompareNamesIgnoringCase(sub->name, subName) == 0;
    });
    if (found == subKeys.end()) return false;
    subKeys.erase(found);
    return true;
}

const RegistryValue* RegistryKeyNode::FindValue(std::string_view valueName) const
{
    for (const RegistryValue& value : values) {
        if (CompareNamesIgnoringCase(value.name, valueName) == 0) return &value;
    }
    return nullptr;
}

void RegistryKeyNode::SetValue(std::string_view valueName, DWORD type, std::string data)
{
    for (RegistryValue& value : values) {
        if (CompareNamesIgnoringCase(value.name, valueName) == 0) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    values.push_back(RegistryValue{std::string(valueName), type, std::move(data)});
}

bool RegistryKeyNode::RemoveValue(std::string_view valueName)
{
    const auto found = std::find_if(values.begin(), values.end(), [&](const RegistryValue& value) {
        return CompareNamesIgnoringCase(value.name, valueName) == 0;
    });
    if (found == values.end()) return false;
    values.erase(found);
    return true;
}

std::string SerializeKeyTree(const RegistryKeyNode& root)
{
    std::string out(kFileHeader);
    AppendKeyRecords(root, 0, out);
    out += kFileEnd;
    return out;
}

bool ParseKeyTree(std::string_view bytes, RegistryKeyNode& root)
{
    if (!bytes.starts_with(kFileHeader) || !bytes.ends_with(kFileEnd)) return false;
    const std::size_t end = bytes.size() - kFileEnd.size();
    RegistryKeyNode parsed;
    std::vector<RegistryKeyNode*> path{&parsed};  // path[d] is the key at depth d
    std::size_t position = kFileHeader.size();
    char kind = 0;
    std::vector<std::uint64_t> numbers;
    std::string_view name, data;
    while (position < end) {
        if (!ReadRecordLine(bytes.substr(0, end), position, kind, numbers)) return false;
        if (kind == 'V' && numbers.size() == 3 && numbers[0] <= 0xFFFFFFFFu && numbers[1] < end &&
            numbers[2] < end) {
            if (!ReadPayload(bytes.substr(0, end), position, numbers[1] + numbers[2], data)) return false;
            name = data.substr(0, numbers[1]);
            if (path.back()->FindValue(name) != nullptr) return false;
            path.back()->values.push_back(RegistryValue{std::string(name), static_cast<DWORD>(numbers[0]),
                                                        std::string(data.substr(numbers[1]))});
        } else if (kind == 'K' && numbers.size() == 2 && numbers[0] >= 1 && numbers[0] <= path.size() &&
                   numbers[0] <= static_cast<std::uint64_t>(kMaxRegistryDepth)) {
            if (!ReadPayload(bytes.substr(0, end), position, numbers[1], name)) return false;
            if (SplitKeyPath(name) != std::vector<std::string>{std::string(name)})
                return false;  // one plain name
            path.resize(numbers[0]);
            if (path.back()->FindSubKey(name) != nullptr) return false;
            path.push_back(path.back()->AddSubKey(name));
        } else {
            return false;
        }
    }
    root.values = std::move(parsed.values);
    root.subKeys = std::move(parsed.subKeys);
    return true;
}

std::string SerializeSavedKey(const RegistryKeyNode& root)
{
    const std::string tree = SerializeKeyTree(root);
    return std::string(kSavedKeyHeader) + ChecksumText(tree) + "\n" + tree;
}

bool ParseSavedKey(std::string_view bytes, RegistryKeyNode& root)
{
    const std::size_t treeStart = kSavedKeyHeader.size() + kChecksumDigits + 1;
    if (!bytes.starts_with(kSavedKeyHeader) || bytes.size() < treeStart || bytes[treeStart - 1] != '\n')
        return false;
    const std::string_view tree = bytes.substr(treeStart);
    if (bytes.substr(kSavedKeyHeader.size(), kChecksumDigits) != ChecksumText(tree)) return false;
    return ParseKeyTree(tree, root);
}
