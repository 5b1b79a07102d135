#pragma once
// What the about box says: the help text, its addresses and the credits that roll in its panel.
#include <string>

// The program's names as the main window's caption shows them.
inline constexpr const char kProgramDisplayName[] = "Tovik";
inline constexpr const char kProgramShortName[] = "TK";
// The name and version at the head of the box and of the credits.
inline constexpr const char kProgramNameAndVersion[] = "托维克(Tovik) Ver 2.4";

class CSettings;

// The forum thread where new versions are announced, below the web service's address; empty without one.
std::string LatestVersionPageAddress(const CSettings& settings);

// The help: the program's description, then the numbered questions each with its answer; CR LF lines.
std::string HelpDialogText();

// The credit lines separated by '|'; the last character of a line gives its kind (see CreditsRoll).
// The forum and mail entries show the configured addresses, and only those that are set.
std::string CreditsText(const CSettings* settings);
