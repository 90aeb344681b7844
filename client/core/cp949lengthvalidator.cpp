/*
 * Accepts an edit only while its CP949 byte count stays within maxBytes; a longer text is Invalid,
 * and the cursor position is ignored.
 */
#include "core/cp949lengthvalidator.h"

#include "core/displaytext.h"

namespace core {

Cp949LengthValidator::Cp949LengthValidator(std::size_t maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Cp949LengthValidator::validate(QString& input, int&) const {
    return Cp949Length(input) <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace core
