#pragma once
// The user chooses picture files and each becomes a custom face, with a progress window while they
// are added and a summary at the end.
#include <string>
#include <vector>

class QWidget;

void AddCustomFacesFromFiles(QWidget* parent, const std::string& workFolder);
// The same for pictures already chosen.
void AddCustomFacePictures(QWidget* parent, const std::string& workFolder, const std::vector<std::string>& paths);
