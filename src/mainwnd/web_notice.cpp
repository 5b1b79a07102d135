/*
 * Fetches a notice, cuts it out between markers, cleans its HTML and stores it as a local page; it
 * also builds the default page and recolours a stored one. FetchWebNotice shows the full path:
 * DownloadNoticeBlock goes through a temporary file, reads it back as one joined string and cuts
 * the block, then SaveNoticeHtml cleans and writes it. Because line ends vanish in the joining,
 * later steps rely on tags alone for line structure.
 */
#include "mainwnd/web_notice.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/xml_escape.h"
#include "mainwnd/robot_internet.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <fstream>

namespace {

// Recolouring finds the colour by this exact text, so the body tag in DefaultNoticePageHtml must
// keep the same spelling and attribute order.
constexpr const char* kBodyMarker = "<body text=#0000FF bgcolor=";
constexpr const char* kEndMarker = "[MYTOVIKTAGEND]";
// A COLORREF holds red in its lowest byte, so this value is written as "#E8E8FF" and the text
// colour below as "#1E3E93".
constexpr COLORREF kDefaultBackground = 0xFFE8E8;
constexpr COLORREF kDefaultText = 0x933E1E;

struct StartMarker {
    const char* text;
    // True when the block between the markers is UTF-8 and has to be converted after cutting.
    bool utf8;
};
// Tried in this order; the first one found decides.
constexpr StartMarker kStartMarkers[] = {{"[MYTOVIKGBTAGBEGIN]", false},
                                         {"[MYTOVIKUTFTAGBEGIN]", true},
                                         {"MYTOVIKUTFTAGBEGIN</FONT>]", true},
                                         {"MYTOVIKGBTAGBEGIN</FONT>]", false}};

// Puts the current skin background after every "<body text=#0000FF bgcolor=" followed by the colour
// written after its first occurrence.
std::string Recolour(const std::string& html, COLORREF background, bool* unchanged)
{
    // The position is used untested: callers must have found the marker in html first.
    const std::size_t at = html.find(kBodyMarker);
    const std::string marker(kBodyMarker);
    // Seven characters are the length of "#RRGGBB"; a colour written in another form would be cut
    // wrongly.
    const std::string old = html.substr(at + marker.size(), 7);
    const std::string now = HtmlColour(background);
    // Compared as text with upper-case digits, so "#e8e8ff" counts as different from "#E8E8FF".
    if (unchanged != nullptr) *unchanged = old == now;
    return ReplaceAll(html, marker + old, marker + now);
}

}  // namespace

std::string TempFilePath(const std::string& name)
{
    const std::string folder = PrivateTempFolder();
    // Without a temporary folder the bare name is used, which is relative to the working
    // directory.
    return folder.empty() ? name : folder + "/" + name;
}

std::string GetWebAccessPagePath()
{
    return TempFilePath("tovikwebaccess.html");
}

std::string HtmlColour(COLORREF colour)
{
    // Seven characters and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                  static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
    return text;
}

std::string DefaultNoticePageHtml(const CSettings* settings, const std::string& siteAddress)
{
    const std::string background = HtmlColour(settings != nullptr ? settings->ChatBkColor1 : kDefaultBackground);
    const std::string text = HtmlColour(settings != nullptr ? settings->ChatFontColor : kDefaultText);
    const std::string feedback = "欢迎您对Tovik提出宝贵意见和建议";
    // The address stands inside a quoted attribute, so it is escaped first; the feedback text is
    // fixed and goes in as it is.
    const std::string invitation =
        siteAddress.empty()
            ? "<font color=#808080>" + feedback + "</font>"
            : "<a href=\"" + EscapeXmlText(siteAddress, true) + "\" target=_blank>" + feedback + "</a>";
    return "<html><head><title></title><meta http-equiv=Content-Type content='text/html; charset=gb2312'>"
           "<STYLE>BODY {margin:12px 65 0 0;border-style:none; FONT-SIZE: 12px;}A:link {COLOR: " +
           text + "; TEXT-DECORATION: underline}A:active {COLOR: #0000C8; TEXT-DECORATION: underline}A:visited {COLOR: " +
           text + "; TEXT-DECORATION: underline}A:hover {COLOR: #cd0104; TEXT-DECORATION: underline}</STYLE>"
                  "<body text=#0000FF bgcolor=" +
           background +
           "   scroll=\"no\" oncontextmenu=\"return   false;\"><div align=right>" + invitation +
           "</div></body></head></html>";
}

bool CutNoticeBlock(const std::string& page, std::string& notice)
{
    for (const StartMarker& marker : kStartMarkers) {
        const std::size_t start = page.find(marker.text);
        if (start == std::string::npos) continue;
        const std::string after = page.substr(start + std::string(marker.text).size());
        const std::size_t end = after.find(kEndMarker);
        // The first start marker present settles the matter: if no end marker follows it, the
        // remaining start markers are not tried and notice stays untouched.
        if (end == std::string::npos) return false;
        notice = after.substr(0, end);
        if (marker.utf8) notice = CRobotInternet::Utf8ToAnsi(notice);
        return true;
    }
    return false;
}

std::optional<COLORREF> PageBackground(const CSettings* settings)
{
    if (settings == nullptr) return std::nullopt;
    return settings->ChatBkColor1;
}

std::string CleanNoticeHtml(std::string html, bool keepBreaks, std::optional<COLORREF> background)
{
    // This comes first because it can create the tags that later steps look for: "&lt;br/&gt;"
    // becomes "<br/>" here and is then removed or turned into a line end.
    html = ReplaceAll(ReplaceAll(html, "&lt;", "<"), "&gt;", ">");
    // Joining lines without a separator makes "<ahref" out of a line ending in "<a" and a next one
    // starting with "href"; the space is put back here.
    for (const char* loose : {"<a\nhref", "<a\r\nhref", "<ahref"}) html = ReplaceAll(html, loose, "<a href");
    // Only this spelling is dropped; "<br />" and paragraph tags stay in the page when breaks are
    // not kept.
    if (!keepBreaks) html = ReplaceAll(html, "<br/>", "");
    html = ReplaceAll(ReplaceAll(html, "&nbsp;", " "), "&quot;", "\"");
    if (keepBreaks)
        for (const char* tag : {"</p>", "<p>", "<br />", "<br/>"}) html = ReplaceAll(html, tag, "\r\n");
    // Done after the entities are decoded, so a body tag that arrived escaped is recoloured too.
    if (background && html.find(kBodyMarker) != std::string::npos) html = Recolour(html, *background, nullptr);
    return html;
}

bool SaveNoticeHtml(const std::string& file, const std::string& html, bool keepBreaks,
                    std::optional<COLORREF> background)
{
    return WriteFileAtomically(file, CleanNoticeHtml(html, keepBreaks, background));
}

std::vector<std::string> ReadTextLines(const std::string& file)
{
    std::ifstream in(GbkToUtf8(file), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so the "\r" of a "\r\n" line end is still there; only one is
        // removed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string ReadJoinedLines(const std::string& file)
{
    std::string joined;
    for (const std::string& line : ReadTextLines(file)) joined += line;
    return joined;
}

bool RecolorNoticeHtml(const std::string& file, std::optional<COLORREF> background)
{
    if (!PathExists(file)) return false;
    std::string html = ReadJoinedLines(file);
    // Without a background or a body marker the file is still written back, with its lines joined,
    // and the result is that of the write. An equal colour returns false before any write.
    if (background && html.find(kBodyMarker) != std::string::npos) {
        bool unchanged = false;
        const std::string recoloured = Recolour(html, *background, &unchanged);
        if (unchanged) return false;
        html = recoloured;
    }
    return WriteFileAtomically(file, html);
}

bool DownloadNoticeBlock(CRobotInternet& client, const std::string& address, const std::string& downloadName,
                         std::string& block)
{
    client.serverName = GetUrlHostName(address);
    const std::string downloaded = TempFilePath(downloadName);
    int error = 0;
    std::string errorText;
    const bool cut = client.DownloadToFile(address, downloaded, &error, errorText) &&
                     CutNoticeBlock(ReadJoinedLines(downloaded), block);
    // Runs after success and failure alike; the block is already in memory by then.
    RemovePath(downloaded);
    return cut;
}

bool FetchWebNotice(const std::vector<std::string>& addresses, std::optional<COLORREF> background,
                    const std::atomic<bool>* cancel)
{
    for (const std::string& address : addresses) {
        if (TrimWhiteSpace(address).empty()) continue;
        // A new client for each address, so nothing set during a failed attempt carries over to
        // the next.
        CRobotInternet client;
        client.cancel = cancel;
        std::string notice;
        // The local page is written only after a block has been cut, so failed downloads leave the
        // earlier page in place. A failed write moves on to the next address as well.
        if (DownloadNoticeBlock(client, address, "tovikaccessrst.txt", notice) &&
            SaveNoticeHtml(GetWebAccessPagePath(), notice, false, background))
            return true;
    }
    return false;
}
