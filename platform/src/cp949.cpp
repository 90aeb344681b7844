#include "platform/cp949.h"

#include <iconv.h>
#include <cerrno>
#include <stdexcept>

namespace platform {
namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; stops at the first byte that cannot be converted and
    // returns false with `in` pointing at it.
    bool Run(std::string_view& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (!in.empty()) {
            char buf[4096];
            char* src = const_cast<char*>(in.data());
            std::size_t srcLeft = in.size();
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            in.remove_prefix(in.size() - srcLeft);
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

  private:
    iconv_t cd_;
};

Converter& ToCp949() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}

Converter& FromCp949() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::optional<std::string> Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    if (!ToCp949().Run(utf8, out)) return std::nullopt;
    return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    while (!FromCp949().Run(cp949, out)) {
        out += "\xEF\xBF\xBD";
        cp949.remove_prefix(1);
    }
    return out;
}

std::string Cp949(std::string_view utf8Literal) {
    if (auto s = Utf8ToCp949(utf8Literal)) return *s;
    throw std::invalid_argument("text has no CP949 form");
}

std::string_view Cp949Prefix(std::string_view cp949, std::size_t maxBytes) {
    if (cp949.size() <= maxBytes) return cp949;
    std::size_t i = 0;
    while (i < maxBytes) {
        std::size_t step = static_cast<unsigned char>(cp949[i]) >= 0x81 ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return cp949.substr(0, i);
}

}  // namespace platform
