/*
 * Builds the main window's four Tahoma fonts, maps Windows face names to installed Korean faces,
 * and gives dialogs a 12 px 맑은 고딕 font.
 */
#include "core/appfonts.h"

#include <QStringList>

namespace core {
namespace {

// Sets the size in pixels rather than points.
QFont Make(const QString& face, int pixels, int weight) {
    QFont f(face);
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

}  // namespace

AppFonts MakeAppFonts() {
    const QString face = QStringLiteral("Tahoma");
    return AppFonts{{Make(face, 12, 400), Make(face, 12, 600), Make(face, 15, 600), Make(face, 16, 700)}};
}

void InstallFontSubstitutes() {
    const QStringList korean = {QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
                                QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum")};
    for (const char* face : {"Tahoma", "맑은 고딕", "Malgun Gothic", "굴림", "Gulim", "돋움", "Dotum"})
        QFont::insertSubstitutions(QString::fromUtf8(face), korean);
}

QFont DialogFont() {
    return Make(QStringLiteral("맑은 고딕"), 12, 400);
}

}  // namespace core
