#pragma once
// The notice page shown beside the conversation in the one-to-one chat windows: the default page
// written at start, the notice cut out of a fetched page between its markers, the page cleaning and
// the recolouring that follows the skin. Window-free; texts are GBK.
#include "platform/win_types.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

class CSettings;

// The local page "tovikwebaccess.html" in the program's temporary folder.
std::string GetWebAccessPagePath();
// A file of that folder: the folder, "/" and the name.
std::string TempFilePath(const std::string& name);

// "#RRGGBB" of a colour.
std::string HtmlColour(COLORREF colour);

// The default page, coloured with the skin (background and text colour; the built-in blue pair
// without settings), with its invitation to give feedback as a link to the product's site; without a
// site address the invitation is plain grey text.
std::string DefaultNoticePageHtml(const CSettings* settings, const std::string& siteAddress);

// The notice block of a fetched page (its lines already joined): the text between the first start
// marker found (tried in a fixed order) and the first end marker after it; UTF-8 blocks come back
// converted. False when there is no start marker or no end marker after it.
bool CutNoticeBlock(const std::string& page, std::string& notice);

// The skin's background colour, which the pages take; none without settings.
std::optional<COLORREF> PageBackground(const CSettings* settings);

// The page cleaning before it is written; keepBreaks turns paragraph and line-break tags into line ends.
std::string CleanNoticeHtml(std::string html, bool keepBreaks, std::optional<COLORREF> background);
bool SaveNoticeHtml(const std::string& file, const std::string& html, bool keepBreaks,
                    std::optional<COLORREF> background);

// Rewrites the page's background colour with the current skin colour; true only when rewritten.
bool RecolorNoticeHtml(const std::string& file, std::optional<COLORREF> background);

// The lines of a text file (line ends removed); empty when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& file);
// A fetched file's text with its lines joined without separator.
std::string ReadJoinedLines(const std::string& file);

class CRobotInternet;

// Downloads address with client into the temporary file downloadName, cuts out its notice block and
// removes the file again. False when the download fails or the page has no block.
bool DownloadNoticeBlock(CRobotInternet& client, const std::string& address, const std::string& downloadName,
                         std::string& block);

// The notice fetch: tries each address in turn (empty ones skipped) until one yields a notice, which
// is written as the local page. True when the page was replaced. cancel ends a fetch under way.
bool FetchWebNotice(const std::vector<std::string>& addresses, std::optional<COLORREF> background,
                    const std::atomic<bool>* cancel = nullptr);
