#pragma once

namespace updater {

// Qt's own Korean texts for the standard buttons of the updater's boxes, whatever the system locale.
// False when the translation file is not installed (the boxes then keep Qt's English).
bool InstallKoreanTranslations();

}  // namespace updater
