// The order server through the real client library, as the client program uses it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/rowlist.h"
#include "protocol/services.h"
#include "serverfixture.h"
#include "zelvorin_net.h"

namespace {

// ok is whether net_Request returned nonzero; status is the reply's flag byte ('S' on success, 'X'
// on refusal in these tests); body is the raw CP949 reply.
struct Result {
    bool ok = false;
    int status = 0;
    std::string body;
};

// The recorded notifications of the asynchronous worker.
class Recorder {
  public:
    // The library calls send with the target pointer, and context leads that call back to this
    // Recorder.
    Recorder() {
        target_.context = this;
        target_.send = [](NetTarget* t, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
            static_cast<Recorder*>(t->context)->Note(message, lparam);
        };
    }
    NetTarget* target() { return &target_; }

    struct Entry {
        std::uint32_t message = 0;
        int type = -1;
        int status = -1;
        std::string body;
    };

    // Waits for the final notification: a failure, a message, or a history part flagged "E".
    std::vector<Entry> WaitDone() {
        std::unique_lock lock(mutex_);
        // The wait is bounded at 60 s, so a lost final notification fails the test instead of
        // hanging it. The entries are returned as a copy taken under the lock.
        done_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; });
        return entries_;
    }

  private:
    void Note(std::uint32_t message, std::intptr_t lparam) {
        std::lock_guard lock(mutex_);
        Entry e;
        e.message = message;
        if (message == WM_NET_REPLY) {
            auto* reply = reinterpret_cast<NetPacket*>(lparam);
            e.type = reply->type;
            e.status = reply->flag;
            e.body.assign(reply->data, static_cast<std::size_t>(reply->length));
            auto fields = protocol::SplitFields(e.body, '\x01');
            // Only a success reply whose second field is non-empty and not "E" keeps the wait
            // open; for history these are the "C" parts. Any other status, a short body or an
            // empty flag ends it.
            finished_ = e.status != 'S' || fields.size() < 2 || fields[1] == "E" || fields[1].empty();
        } else if (message == WM_NET_FAILED || message == WM_NET_MESSAGE) {
            finished_ = true;
        }
        // Progress notifications are not recorded, so the list holds the start notification
        // followed by the replies.
        if (message != WM_NET_PROGRESS) entries_.push_back(std::move(e));
        if (finished_) done_.notify_all();
    }

    NetTarget target_{};
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::vector<Entry> entries_;
};

class EndToEndTest : public OnEachEngine<ServerFixture> {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        char cwd[4096];
        ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
        oldCwd_ = cwd;
        // The library finds the server through "Trovanex.ini" in the working folder.
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        PointAt(server_.port());
        handle_ = net_Init(0);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        net_Free(handle_);
        [[maybe_unused]] int rc = ::chdir(oldCwd_.c_str());
        ServerFixture::TearDown();
    }

    static void PointAt(int port) {
        // Rewritten whenever the server restarts on a new port, so that the library's next
        // connection finds it.
        std::ofstream("Trovanex.ini") << "[CONNECT]\r\nIP=127.0.0.1\r\nPORT=" << port << "\r\n";
    }

    // "14031" is accepted by the server; the login test shows that "13999" is refused with
    // NET_ERR_VERSION.
    int Connect(const char* branch, const char* id, const char* password, const char* version = "14031") {
        LoginInfo login{};
        std::snprintf(login.version, sizeof login.version, "%s", version);
        std::snprintf(login.loginId, sizeof login.loginId, "%s", id);
        std::snprintf(login.password, sizeof login.password, "%s", password);
        session_ = SessionRecord{};
        // The branch goes into the session's second field before connecting; Field(n) below reads
        // these fields counting from 1.
        std::snprintf(session_.fields[1], sizeof session_.fields[1], "%s", branch);
        return net_Connect(handle_, &login, &session_, nullptr);
    }

    std::string Field(int n) const { return session_.fields[n - 1]; }

    static NetPacket* Packet(std::uint16_t code, const std::string& text) {
        // calloc leaves length 0 and data null, which an empty reply packet (code 256) keeps.
        // Every other packet gets a NUL-terminated copy of text.
        auto* p = static_cast<NetPacket*>(std::calloc(1, sizeof(NetPacket)));
        NetPacket_SetCode(p, code);
        // 180000 ms is three minutes.
        p->timeoutMs = 180000;
        if (!text.empty() || code != 256) {
            p->length = static_cast<std::int32_t>(text.size());
            p->data = static_cast<char*>(std::malloc(text.size() + 1));
            std::memcpy(p->data, text.data(), text.size());
            p->data[text.size()] = '\0';
        }
        return p;
    }
    static void Free(NetPacket* p) {
        if (p) std::free(p->data);
        std::free(p);
    }

    Result Call(std::uint16_t code, const std::vector<std::string>& utf8Fields) {
        std::vector<std::string> wire;
        // The test writes its fields in UTF-8; the wire carries CP949.
        for (const auto& f : utf8Fields) wire.push_back(platform::Cp949(f));
        NetPacket* request = Packet(code, protocol::BuildRequest(wire));
        NetPacket* reply = Packet(256, "");
        Result r;
        r.ok = net_Request(handle_, request, reply) != 0;
        r.status = reply->flag;
        if (reply->data) r.body.assign(reply->data, static_cast<std::size_t>(reply->length));
        Free(request);
        Free(reply);
        return r;
    }

    std::vector<std::string> Heads() const { return {Field(1), Field(2), Field(3)}; }

    static std::string DayText(int daysAgo) {
        // Gives the local date daysAgo days back as six digits in yymmdd form; buf holds those
        // digits and the NUL.
        std::time_t t = std::time(nullptr) - daysAgo * 86400;
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[8];
        std::strftime(buf, sizeof buf, "%y%m%d", &tm);
        return buf;
    }

    std::int64_t OrdersInDb(int customer) {
        return database_->Number("SELECT count(*) FROM orders WHERE customer_id = " +
                                 std::to_string(customer));
    }

    std::string oldCwd_;
    NetHandle handle_ = nullptr;
    SessionRecord session_{};
};

TEST_P(EndToEndTest, LoginFillsTheSessionOrReportsTheServersText) {
    EXPECT_EQ(Connect("1000", "demo", "wrong"), 0);
    EXPECT_EQ(net_GetErrorNo(handle_), NET_ERR_LOGIN_REFUSED);
    EXPECT_EQ(platform::Cp949ToUtf8(net_GetErrorMsg(handle_)), "아이디 또는 비밀번호가 올바르지 않습니다.");

    EXPECT_EQ(Connect("1000", "stopped", "demo1234"), 0);
    EXPECT_EQ(net_GetErrorNo(handle_), NET_ERR_LOGIN_MESSAGE);
    EXPECT_EQ(platform::Cp949ToUtf8(net_GetErrorMsg(handle_)),
              "사용이 중지된 아이디입니다. 관리자에게 문의하세요.");

    EXPECT_EQ(Connect("1000", "demo", "demo1234", "13999"), 0);
    EXPECT_EQ(net_GetErrorNo(handle_), NET_ERR_VERSION);

    ASSERT_NE(Connect("1000", "demo", "demo1234"), 0) << net_GetErrorMsg(handle_);
    EXPECT_EQ(Field(1), "K0000001");
    EXPECT_EQ(Field(3), "20001");
    EXPECT_EQ(Field(4), "demo");
    EXPECT_EQ(platform::Cp949ToUtf8(Field(6)), "한빛물산");
    EXPECT_FALSE(Field(15).empty());
}

TEST_P(EndToEndTest, EveryServiceAnswersInItsForm) {
    ASSERT_NE(Connect("1000", "demo", "demo1234"), 0);
    auto heads = Heads();
    auto with = [&](std::vector<std::string> tail) {
        auto f = heads;
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    auto place = Call(protocol::packet::kPlaceSearch, {"C11153", "O96271", "교대역"});
    auto places = protocol::ParseRowList(place.body);
    ASSERT_GE(places.size(), 1u);
    std::string destination(places.field(0, 2));

    // An order form of 43 fields: the three session heads, the origin from session field 15, the
    // destination found by the place search, and the codes at 29 to 35, among them vehicle code
    // "18804".
    std::vector<std::string> order(43);
    for (int i = 0; i < 3; ++i) order[static_cast<std::size_t>(i)] = heads[static_cast<std::size_t>(i)];
    order[7] = Field(15), order[18] = destination;
    order[29] = "10", order[30] = "1", order[31] = "18804", order[32] = "1", order[33] = "2", order[34] = "3";
    order[35] = "1";
    std::vector<std::string> account{Field(1), Field(2), Field(3), Field(4), ""};
    // The account form repeats session fields 1 to 4, then an empty field, then fields 6 to 28
    // except 13, each converted back to UTF-8.
    for (int n : {6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28})
        account.push_back(platform::Cp949ToUtf8(Field(n)));

    struct Case {
        const char* name;
        std::uint16_t code;
        std::vector<std::string> fields;
        std::size_t minRows, columns;
    };
    // Each case names the fewest rows it expects and the column count of the first row. The
    // account reply is checked only for success, because its expected count is 0 and a column
    // count is compared only when rows came back.
    const Case cases[] = {
        {"payment types", protocol::packet::kBasicData, {Field(1), "148"}, 4, 2},
        {"route types", protocol::packet::kBasicData, {Field(1), "186"}, 4, 2},
        {"goods types", protocol::packet::kBasicData, {Field(1), "187"}, 4, 2},
        {"vehicle types", protocol::packet::kBasicData, {Field(1), "188"}, 6, 2},
        {"vehicle kinds 2", protocol::packet::kBasicData, {Field(1), "190"}, 5, 2},
        {"vehicle kinds 1", protocol::packet::kBasicData, {Field(1), "191"}, 6, 2},
        {"banks", protocol::packet::kBanks, {"G", ""}, 8, 2},
        {"place search", protocol::packet::kPlaceSearch, {"C11153", "O96271", "교대역"}, 1, 10},
        {"client book", protocol::packet::kClients, with({""}), 50, 15},
        {"fee", protocol::packet::kFee, with({Field(15), destination}), 1, 8},
        {"order", protocol::packet::kOrder, order, 1, 1},
        {"account", protocol::packet::kAccount, account, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Call(c.code, c.fields);
        ASSERT_TRUE(r.ok) << net_GetErrorMsg(handle_);
        ASSERT_EQ(r.status, 'S') << platform::Cp949ToUtf8(r.body);
        auto rows = protocol::ParseRowList(r.body);
        EXPECT_GE(rows.size(), c.minRows);
        if (rows.size()) {
            EXPECT_EQ(rows.fieldCount(0), c.columns);
        }
    }
}

TEST_P(EndToEndTest, HistoryArrivesInPartsThroughTheWorker) {
    // Restarted so that history replies hold at most 7 rows per part, which makes the history
    // below arrive in several parts.
    server_.Stop(SIGTERM);
    StartServer({"--part-rows", "7"});
    PointAt(server_.port());
    ASSERT_NE(Connect("1000", "demo", "demo1234"), 0);

    auto fields = Heads();
    // The query covers the period from 70 days ago to today.
    fields.push_back(DayText(70));
    fields.push_back(DayText(0));
    NetPacket* request = Packet(protocol::packet::kHistory, protocol::BuildRequest(fields));
    Recorder recorder;
    ASSERT_NE(net_RequestAsync(handle_, request, recorder.target()), 0);
    auto entries = recorder.WaitDone();
    Free(request);

    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, static_cast<std::uint32_t>(WM_NET_STARTED));
    std::size_t rows = 0, parts = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i].message, static_cast<std::uint32_t>(WM_NET_REPLY));
        EXPECT_EQ(entries[i].type, 27);
        auto f = protocol::SplitFields(entries[i].body, '\x01');
        ASSERT_GE(f.size(), 3u);
        // Every part but the last is flagged "C", and the last is flagged "E".
        EXPECT_EQ(f[1], i + 1 == entries.size() ? "E" : "C");
        auto list =
            protocol::ParseRowList(std::string_view(entries[i].body).substr(f[0].size() + f[1].size() + 2));
        EXPECT_LE(list.size(), 7u);
        rows += list.size();
        ++parts;
    }
    EXPECT_GT(parts, 1u);
    // The parts together carry every order of customer 1, with none lost or repeated.
    EXPECT_EQ(static_cast<std::int64_t>(rows), OrdersInDb(1));

    // Nothing of the reply is left on the connection for the next request. The worker clears its busy
    // flag only after the last notification returned, so a request at that moment may meet it.
    Result next;
    // Up to 1000 tries, 1 ms apart, give the worker about a second to clear its busy flag; any
    // other error ends the loop at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        next = Call(protocol::packet::kBasicData, {Field(1), "148"});
        if (next.ok || net_GetErrorNo(handle_) != NET_ERR_BUSY) break;
        ::usleep(1000);
    }
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.status, 'S');
}

TEST_P(EndToEndTest, TheLibraryReconnectsAfterAServerRestart) {
    ASSERT_NE(Connect("1000", "demo", "demo1234"), 0);
    ASSERT_EQ(Call(protocol::packet::kBasicData, {Field(1), "186"}).status, 'S');
    // The old connection dies with the server. The next Call must reconnect by itself through the
    // rewritten ini file, using the same handle.
    server_.Stop(SIGTERM);
    StartServer();
    PointAt(server_.port());
    auto r = Call(protocol::packet::kBasicData, {Field(1), "186"});
    ASSERT_TRUE(r.ok) << net_GetErrorMsg(handle_);
    EXPECT_EQ(r.status, 'S');
    EXPECT_EQ(protocol::ParseRowList(r.body).size(), 4u);
}

TEST_P(EndToEndTest, AForeignRequestIsRefusedWithoutData) {
    ASSERT_NE(Connect("1000", "demo", "demo1234"), 0);
    auto before = OrdersInDb(2);
    // Branch "2000" and "30001" are not those of the logged-in customer, so the server answers 'X'
    // with the foreign-request text.
    auto clients = Call(protocol::packet::kClients, {Field(1), "2000", "30001", ""});
    ASSERT_TRUE(clients.ok);
    EXPECT_EQ(clients.status, 'X');
    EXPECT_EQ(platform::Cp949ToUtf8(clients.body), "로그인한 고객의 요청이 아닙니다.");
    auto history = Call(protocol::packet::kHistory, {"K0000004", "2000", "30001", DayText(70), DayText(0)});
    EXPECT_EQ(history.status, 'X');
    // The refused requests must not have changed customer 2's orders.
    EXPECT_EQ(OrdersInDb(2), before);
}

INSTANTIATE_FOR_ENGINES(EndToEndTest);

}  // namespace
