#include "order/orderdraft.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace order {
namespace {

constexpr const char* kHeader = "[ZelvorinOrderDraft 1]";

std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\x01':
                out += "\\1";
                break;
            case '\x02':
                out += "\\2";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case '1':
                out.push_back('\x01');
                break;
            case '2':
                out.push_back('\x02');
                break;
            case '0':
                out.push_back('\0');
                break;
            default:
                out.push_back(value[i]);
        }
    }
    return out;
}

int Integer(const std::map<std::string, std::string>& values, const std::string& key, int fallback) {
    auto it = values.find(key);
    if (it == values.end() || it->second.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    return *end == '\0' && v >= -1 && v < 100000 ? static_cast<int>(v) : fallback;
}

}  // namespace

std::string DraftText(const std::string& branch, const std::string& loginId, const OrderForm& form) {
    std::string out = std::string(kHeader) + "\n";
    auto put = [&](const std::string& key, const std::string& value) {
        out += key + "=" + Escape(value) + "\n";
    };
    put("branch", branch);
    put("login", loginId);
    for (const auto& [prefix, entry] :
         {std::pair{"origin", &form.origin}, std::pair{"destination", &form.destination}}) {
        put(std::string(prefix) + ".state", std::to_string(entry->position));
        for (std::size_t f = 0; f < clients::client_field::kCount; ++f)
            put(std::string(prefix) + "." + std::to_string(f), (*entry)[f]);
    }
    for (std::size_t r = 0; r < kRowCount; ++r)
        put("row." + std::to_string(r), std::to_string(form.selected[r]));
    put("cargo.1", std::to_string(form.cargo.kind1));
    put("cargo.2", std::to_string(form.cargo.kind2));
    put("hour", std::to_string(form.hourIndex));
    put("minute", std::to_string(form.minuteIndex));
    put("hourText", form.hourText);
    put("minuteText", form.minuteText);
    put("reserved", form.reserved ? "1" : "0");
    put("date", form.reservationDate);
    put("message", form.message);
    put("goodsName", form.goodsName);
    put("regular", form.regular);
    put("remarks", form.remarks);
    put("terminal", form.terminalPickupText);
    put("originText", form.originText);
    put("destinationText", form.destinationText);
    return out;
}

std::optional<OrderForm> ParseDraft(const std::string& text, const std::string& branch,
                                    const std::string& loginId) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    std::map<std::string, std::string> values;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
    }
    if (values["branch"] != branch || values["login"] != loginId) return std::nullopt;
    OrderForm form;
    for (const auto& [prefix, entry] :
         {std::pair{"origin", &form.origin}, std::pair{"destination", &form.destination}}) {
        entry->position = Integer(values, std::string(prefix) + ".state", -1);
        for (std::size_t f = 0; f < clients::client_field::kCount; ++f)
            (*entry)[f] = values[std::string(prefix) + "." + std::to_string(f)];
    }
    for (std::size_t r = 0; r < kRowCount; ++r)
        form.selected[r] = Integer(values, "row." + std::to_string(r), 0);
    form.cargo.kind1 = Integer(values, "cargo.1", 0);
    form.cargo.kind2 = Integer(values, "cargo.2", 0);
    form.hourIndex = Integer(values, "hour", 9);
    form.minuteIndex = Integer(values, "minute", 0);
    if (values.count("hourText")) form.hourText = values["hourText"];
    if (values.count("minuteText")) form.minuteText = values["minuteText"];
    form.reserved = values["reserved"] == "1";
    form.reservationDate = values["date"];
    form.message = values["message"];
    form.goodsName = values["goodsName"];
    form.regular = values["regular"];
    form.remarks = values["remarks"];
    form.terminalPickupText = values["terminal"];
    form.originText = values["originText"];
    form.destinationText = values["destinationText"];
    return form;
}

bool SaveDraft(const std::string& path, const std::string& branch, const std::string& loginId,
               const OrderForm& form) {
    const std::string text = DraftText(branch, loginId, form);
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<OrderForm> LoadDraft(const std::string& path, const std::string& branch,
                                   const std::string& loginId) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseDraft(ss.str(), branch, loginId);
}

void RemoveDraft(const std::string& path) {
    ::unlink(path.c_str());
}

}  // namespace order
