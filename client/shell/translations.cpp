/*
 * InstallKoreanTranslations installs Qt's Korean base translation at most once per process. The
 * static flag stays false after a failed load or install, so a later call tries again.
 */
#include "shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace shell {

bool InstallKoreanTranslations() {
    static bool installed = false;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = QCoreApplication::installTranslator(translator.release());
    return installed;
}

}  // namespace shell
