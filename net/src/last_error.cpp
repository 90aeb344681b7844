/*
 * Keeps a connection's last error code and CP949 message under one mutex, so a reader never gets
 * one error's code with another's text. SetSystem builds its text and then stores it through Set.
 */
#include "last_error.h"

#include "platform/cp949.h"
#include "platform/errtext.h"

namespace znet {

void LastError::Set(int code, std::string message) {
    std::lock_guard lock(mutex_);
    code_ = code;
    message_ = std::move(message);
}

void LastError::SetSystem(int code, std::string_view utf8Prefix) {
    std::string text(utf8Prefix);
    text += platform::SystemText(code);
    // If the joined text has no CP949 form, only the converted prefix is stored, still with the
    // system code.
    Set(code, platform::Utf8ToCp949(text).value_or(platform::Cp949(utf8Prefix)));
}

int LastError::Code() const {
    std::lock_guard lock(mutex_);
    return code_;
}

std::string LastError::Message() const {
    std::lock_guard lock(mutex_);
    return message_;
}

}  // namespace znet
