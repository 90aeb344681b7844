// Writes of several connections committed together: all of them durable when their callers return,
// fewer transactions than writes when they arrive together, and a failing write undone alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "database.h"
#include "groupcommit.h"
#include "statement.h"
#include "tempdir.h"

namespace {

TEST(GroupCommit, WritesArrivingTogetherShareTransactionsAndAFailureIsUndoneAlone) {
    TempDir dir;
    const std::string path = dir.file("group.db");
    {
        server::Database db(path);
        db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    }
    constexpr int kWriters = 8;
    // Each thread opens its own connection and then spins until all eight have one, so their
    // writes start at nearly the same moment.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<int> outcome(kWriters, 0);
    server::GroupCommit* group = nullptr;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            server::Database db(path);
            // The counters checked at the end come from the object that thread 0 got.
            if (i == 0) group = &server::GroupCommit::For(db);
            ++ready;
            while (ready < kWriters) std::this_thread::yield();
            try {
                server::GroupCommit::For(db).Run(db, [i](server::Database& in) {
                    server::Statement(in, "INSERT INTO t (v) VALUES (?)").Bind(1, std::to_string(i)).Run();
                    // Long enough that the others queue up behind the first transaction.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    // Writer 3 fails after its insert. Its row must vanish while the other writes
                    // that may share its transaction stay.
                    if (i == 3) throw std::runtime_error("refused");
                });
                outcome[static_cast<std::size_t>(i)] = 1;
            } catch (const std::runtime_error&) {
                outcome[static_cast<std::size_t>(i)] = -1;
            }
        });
    for (auto& t : threads) t.join();

    server::Database db(path);
    // sum(v = '3') counts the rows left by writer 3.
    server::Statement count(db, "SELECT count(*), sum(v = '3') FROM t");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), kWriters - 1);
    EXPECT_EQ(count.Int(1), 0) << "the refused write left nothing behind";
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(outcome[static_cast<std::size_t>(i)], i == 3 ? -1 : 1) << i;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->writes(), static_cast<std::size_t>(kWriters));
    // Fewer commits than writes means that some transactions carried more than one write.
    EXPECT_LT(group->commits(), static_cast<std::size_t>(kWriters)) << "some writes shared a commit";
}

TEST(GroupCommit, ADatabaseMadeAgainUnderTheSameNameGetsTheWrites) {
    TempDir dir;
    const std::string path = dir.file("again.db");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The database file and its WAL and shared-memory files are removed, so each round makes a
        // new database under the same name.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        server::Database db(path);
        db.Exec("CREATE TABLE t (v TEXT)");
        server::GroupCommit::For(db).Run(
            db, [](server::Database& in) { server::Statement(in, "INSERT INTO t VALUES ('x')").Run(); });
        server::Statement count(db, "SELECT count(*) FROM t");
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.Int(0), 1) << "the write went to the file of that name as it is now";
    }
}

}  // namespace
