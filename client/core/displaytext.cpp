#include "core/displaytext.h"

#include "core/messageboxes.h"
#include "platform/cp949.h"

namespace core {
namespace {

// One user-perceived unit for conversion: a BMP character or a surrogate pair.
qsizetype UnitLength(const QString& text, qsizetype i) {
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// NUL ends a C text and 0x01 / 0x02 separate the fields of a request: a pasted one would shift every
// field after it. Named by its code point, since the character itself shows as nothing.
QString FirstSeparator(const QString& text) {
    for (QChar c : text)
        if (c.unicode() <= 0x02) return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return {};
}

}  // namespace

QString FromCp949(std::string_view cp949) {
    return QString::fromStdString(platform::Cp949ToUtf8(cp949));
}

std::optional<std::string> ToCp949(const QString& text) {
    return platform::Utf8ToCp949(text.toStdString());
}

QString FirstUnencodable(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = UnitLength(text, i);
        const QString unit = text.mid(i, n);
        if (!platform::Utf8ToCp949(unit.toStdString())) return unit;
        i += n;
    }
    return {};
}

std::size_t Cp949Length(const QString& text) {
    if (auto whole = ToCp949(text)) return whole->size();
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = UnitLength(text, i);
        auto unit = platform::Utf8ToCp949(text.mid(i, n).toStdString());
        bytes += unit ? unit->size() : 2;
        i += n;
    }
    return bytes;
}

std::optional<std::string> TypedToCp949(const QString& text, const QString& fieldName, MessageBoxes& boxes) {
    QString refused = FirstSeparator(text);
    if (refused.isEmpty()) {
        if (auto converted = ToCp949(text)) return converted;
        refused = FirstUnencodable(text);
    }
    boxes.Tell(QStringLiteral("%1에 사용할 수 없는 글자(%2)가 있습니다.\n다른 글자로 바꾸어 입력하세요.")
                   .arg(fieldName, refused),
               BoxIcon::Warning);
    return std::nullopt;
}

}  // namespace core
