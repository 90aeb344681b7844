#pragma once
#include <QFont>
#include <array>

namespace core {

// The main window's four fonts: 12 px normal, 12 px semi-bold, 15 px semi-bold, 16 px bold.
struct AppFonts {
    std::array<QFont, 4> font;
    const QFont& operator[](std::size_t i) const { return font[i]; }
};

AppFonts MakeAppFonts();

// The faces the screens name are Windows faces; here they resolve to an installed Korean face so that
// Hangul renders in the intended size instead of a fallback chosen glyph by glyph.
void InstallFontSubstitutes();

// The face for dialog text: "맑은 고딕" (or its stand-in) at 12 px.
QFont DialogFont();

}  // namespace core
