/*
 * Runs the login exchange on a newly opened socket. It waits for the server's greeting, checks the
 * client version against it, and sends a login frame with a digest of the challenge, id and
 * password. It then reads the reply's status. A login or session passed by the caller takes
 * precedence over the stored copies kept for reconnects. Only a reply that is neither a message
 * nor a refusal replaces the stored copies and the caller's session. Helpers read the caller's
 * fixed arrays without relying on terminators and copy the separated reply fields into the session
 * record.
 */
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cnet.h"
#include "io.h"
#include "messages.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/frame.h"
#include "protocol/login.h"
#include "protocol/services.h"

namespace znet {
namespace {

static_assert(NET_SESSION_FIELD_COUNT == protocol::kSessionFieldCount,
              "the session record holds every field");

// The caller's fixed arrays are not trusted to hold a terminator.
template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
    // strnlen stops at N, so an array without a terminator yields all N characters.
    return {field, strnlen(field, N)};
}

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view cp949) {
    // N - 1 leaves room for the terminator written below.
    std::string_view fit = platform::Cp949Prefix(cp949, N - 1);
    std::memcpy(field, fit.data(), fit.size());
    field[fit.size()] = '\0';
}

// Fields 1 to 28 in order; once the text runs out the remaining fields keep what they held.
void FillSession(SessionRecord& session, std::string_view text) {
    std::size_t index = 0;
    for (std::string_view field : protocol::SplitFields(text, protocol::kFieldSep)) {
        // Fields beyond the record's count are ignored.
        if (index == NET_SESSION_FIELD_COUNT) break;
        CopyText(session.fields[index++], field);
    }
}

}  // namespace

bool CNet::Handshake(const LoginInfo* loginIn, SessionRecord* sessionIn) {
    const int fd = socket_;
    // The wake descriptor can cut this wait for the greeting short, as can the 180-second limit.
    if (WaitFor(fd, POLLIN, kGreetingWaitMs, wakeFd_) != WaitResult::Ready) {
        error_.Set(NET_ERR_NO_RESPONSE, platform::Cp949(kMsgNoResponse));
        return false;
    }
    char greeting[protocol::kGreetingMax];
    ssize_t n;
    do {
        // One recv is taken as the whole greeting. A closed peer (0) or fewer than kGreetingMin
        // bytes is treated as no response.
        n = ::recv(fd, greeting, sizeof greeting, 0);
    } while (n < 0 && errno == EINTR);
    if (n < static_cast<ssize_t>(protocol::kGreetingMin)) {
        error_.Set(NET_ERR_NO_RESPONSE, platform::Cp949(kMsgNoResponse));
        return false;
    }
    auto parsed = protocol::ParseGreeting(std::string_view(greeting, static_cast<std::size_t>(n)));
    if (!parsed) {
        error_.Set(NET_ERR_INVALID_DATA, platform::Cp949(kMsgBadGreeting));
        return false;
    }

    LoginInfo login = loginIn ? *loginIn : storedLogin_;
    auto session = std::make_unique<SessionRecord>(sessionIn ? *sessionIn : storedSession_);
    // The terminators are forced on the local copy, so Text and the digest stay inside the arrays;
    // the caller's struct is not changed.
    login.version[NET_VERSION_SIZE - 1] = '\0';
    login.loginId[NET_LOGIN_TEXT_SIZE - 1] = '\0';
    login.password[NET_PASSWORD_SIZE - 1] = '\0';

    std::string_view version = Text(login.version);
    // An empty client version skips the check.
    if (!version.empty() && version != parsed->serverVersion) {
        error_.Set(NET_ERR_VERSION, platform::Cp949(kMsgVersion));
        return false;
    }

    const std::string digest =
        protocol::LoginDigest(parsed->challenge, Text(login.loginId), Text(login.password));
    // Session field 1 goes into the login request together with the id and the digest.
    std::string body = protocol::BuildLoginRequest(Text(session->fields[1]), Text(login.loginId), digest);
    NetPacket request{};
    NetPacket_SetCode(&request, protocol::packet::kLogin);
    request.length = static_cast<std::int32_t>(body.size());
    // The body is borrowed and outlives the send.
    request.data = body.data();
    request.timeoutMs = kLoginReplyTimeoutMs;
    lastActivity_ = clock_.TickCount();
    if (!SendFrameNow(request)) return false;

    NetPacket reply{};
    NetPacket_SetCode(&reply, protocol::packet::kReply);
    reply.timeoutMs = kLoginReplyTimeoutMs;
    if (!ReceiveFrame(reply, nullptr, nullptr)) return false;
    std::string_view text(reply.data, static_cast<std::size_t>(reply.length));
    bool ok = false;
    // A message or a refusal stores the server's text as the error and leaves the stored login
    // untouched. Any other status counts as success, but only kStatusSuccess with text refills the
    // session fields.
    if (reply.flag == protocol::kStatusMessage) {
        error_.Set(NET_ERR_LOGIN_MESSAGE, std::string(text));
    } else if (reply.flag == protocol::kStatusRefused) {
        error_.Set(NET_ERR_LOGIN_REFUSED, std::string(text));
    } else {
        if (reply.flag == protocol::kStatusSuccess && !text.empty()) FillSession(*session, text);
        storedLogin_ = login;
        storedSession_ = *session;
        if (sessionIn) *sessionIn = *session;
        connected_ = true;
        ok = true;
    }
    std::free(reply.data);
    return ok;
}

}  // namespace znet
