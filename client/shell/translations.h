#pragma once

namespace shell {

// Loads Qt's own Korean texts (standard buttons, edit context menus) whatever the system locale, so
// that every text the user sees is Korean. False when the translation file is not installed.
bool InstallKoreanTranslations();

}  // namespace shell
