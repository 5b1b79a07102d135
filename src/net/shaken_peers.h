#pragma once
// The peers that the user has shaken during this run, by identity text: their answer to the shake
// shakes the user's own window too. User-interface thread only.
#include <string_view>

void RememberShakenPeer(std::string_view identity);
bool IsShakenPeer(std::string_view identity);
