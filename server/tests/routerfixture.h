/*
 * For each case, RouterFixture makes a database of the engine given by the test parameter in a
 * temporary directory, fills it with demo data at a fixed clock and puts a RequestRouter on it.
 * Send hands one frame to the router and collects its replies in memory instead of writing them to
 * a socket. LoggedIn runs a real login through the router to produce a connection state, and Heads
 * takes session fields from it to start request bodies. SetUp creates database_, db_ and router_
 * in that order, each built from the one before.
 */
#pragma once
// A demo database on the engine of the test's parameter ("sqlite" or "postgresql") and a router on it,
// driven frame by frame in-process.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "demodata.h"
#include "platform/cp949.h"
#include "protocol/fields.h"
#include "protocol/login.h"
#include "requestrouter.h"
#include "schema.h"
#include "tempdir.h"
#include "testdatabase.h"

// A case's name ends in its engine.
inline std::string EngineName(const ::testing::TestParamInfo<const char*>& param) {
    // The suffix is the parameter itself, "sqlite" or "postgresql".
    return param.param;
}
// The engines every store case runs on.
#define INSTANTIATE_FOR_ENGINES(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values("sqlite", "postgresql"), EngineName)

class RouterFixture : public ::testing::TestWithParam<const char*> {
  protected:
    // 2024-05-15 12:00 local time: the demo orders fill the two months before it.
    static std::int64_t FixedNow() {
        // tm_year counts from 1900 and tm_mon from 0. tm_isdst = -1 lets mktime work out daylight
        // saving, and the result depends on the local time zone.
        std::tm tm{};
        tm.tm_year = 124;
        tm.tm_mon = 4;
        tm.tm_mday = 15;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&tm));
    }

    void SetUp() override {
        now_ = FixedNow();
        database_ = std::make_unique<TestDatabase>(GetParam(), dir_.path().string());
        // An empty target means TestDatabase could not provide the engine; the assert ends SetUp,
        // and its error is printed.
        ASSERT_FALSE(database_->target().empty()) << database_->error();
        db_ = std::make_unique<server::Database>(database_->target());
        // Demo data is laid out relative to now_, so it always sits at the same distance from the
        // clock the router sees.
        server::PrepareDatabase(*db_, now_);
        // Three rows per part by default; a case can build its own router with Settings of another
        // size.
        router_ = std::make_unique<server::RequestRouter>(*db_, Settings(3));
    }

    server::ServiceSettings Settings(std::size_t partRows) {
        server::ServiceSettings s;
        s.partRows = partRows;
        // The lambda reads now_ when called, so changing now_ after SetUp moves the router's
        // clock. It captures this, so the settings must not outlive the fixture.
        s.now = [this] { return now_; };
        return s;
    }

    struct Exchange {
        std::vector<server::Reply> replies;
        server::Outcome outcome = server::Outcome::Continue;
        // status() and text() look only at the last reply; with no reply, status is 0 and text is
        // empty.
        std::uint8_t status() const { return replies.empty() ? 0 : replies.back().status; }
        std::string text() const { return replies.empty() ? "" : platform::Cp949ToUtf8(replies.back().body); }
    };

    Exchange Send(server::ConnectionState& state, std::uint8_t type, const std::string& body) {
        Exchange ex;
        // The router's last-value output goes into a local that is then dropped.
        std::uint8_t last = 0;
        ex.outcome = router_->Handle(
            state, type, body,
            [&](const server::Reply& r) {
                ex.replies.push_back(r);
                // The sink accepts every reply by returning true.
                return true;
            },
            last);
        return ex;
    }

    // Fields given in UTF-8, sent as CP949.
    static std::string Body(const std::vector<std::string>& utf8Fields) {
        std::vector<std::string> wire;
        for (const auto& f : utf8Fields) wire.push_back(platform::Cp949(f));
        return protocol::BuildRequest(wire);
    }

    server::ConnectionState LoggedIn(const server::DemoLogin& login) {
        server::ConnectionState state;
        // A fixed challenge stands in for the greeting, and the digest is computed from it the
        // same way a client computes one.
        state.challenge = "A1B2C3D4E5F6G7H8";
        auto digest = protocol::LoginDigest(state.challenge, login.loginId, login.password);
        auto ex = Send(state, server::frametype::kLogin,
                       protocol::BuildLoginRequest(login.branch, login.loginId, digest));
        EXPECT_EQ(ex.status(), 'S') << ex.text();
        return state;
    }

    // The session's first three fields, as most requests start.
    static std::vector<std::string> Heads(const server::ConnectionState& s, std::size_t n = 3) {
        // Requires a logged-in state, since it reads through session, with at least n fields.
        return {s.session->fields.begin(), s.session->fields.begin() + static_cast<long>(n)};
    }

    bool postgres() const { return std::string_view(GetParam()) == "postgresql"; }

    // Members are destroyed in reverse order: router_ goes before db_, which it was built on, db_
    // before database_, and dir_ outlives them all.
    TempDir dir_;
    std::unique_ptr<TestDatabase> database_;
    std::int64_t now_ = 0;
    std::unique_ptr<server::Database> db_;
    std::unique_ptr<server::RequestRouter> router_;
};
