/*
 * Reads and writes fixed-size, NUL-padded text buffers: reading stops at the first NUL or at the
 * buffer's end, writing cuts the text at a CP949 boundary, and session fields are numbered from 1
 * onto those buffers.
 */
#include "core/sessionfields.h"

#include <cstring>

#include "platform/cp949.h"

namespace core {

std::string_view FixedText(const char* buffer, std::size_t size) {
    const void* nul = std::memchr(buffer, '\0', size);
    return {buffer, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : size};
}

void SetFixedText(char* buffer, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::string_view fitted = platform::Cp949Prefix(text, size - 1);
    std::memcpy(buffer, fitted.data(), fitted.size());
    // Zeroing every byte after the text always leaves a NUL, since the prefix holds at most size -
    // 1 bytes.
    std::memset(buffer + fitted.size(), 0, size - fitted.size());
}

std::string_view SessionField(const SessionRecord& session, int number) {
    if (number < 1 || number > NET_SESSION_FIELD_COUNT) return {};
    return FixedText(session.fields[number - 1], NET_SESSION_FIELD_SIZE);
}

void SetSessionField(SessionRecord& session, int number, std::string_view text) {
    if (number < 1 || number > NET_SESSION_FIELD_COUNT) return;
    SetFixedText(session.fields[number - 1], NET_SESSION_FIELD_SIZE, text);
}

}  // namespace core
