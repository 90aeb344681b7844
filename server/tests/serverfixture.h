#pragma once
// A real order-server process on a fresh database: a SQLite file in a temp folder, or a PostgreSQL
// database of its own for a fixture that runs on each engine (OnEachEngine).
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "serverprocess.h"
#include "tempdir.h"
#include "testdatabase.h"

class ServerFixture : public ::testing::Test {
  protected:
    virtual const char* Engine() const { return "sqlite"; }
    void StartServer(const std::vector<std::string>& extra = {}) {
        if (!database_) database_ = std::make_unique<TestDatabase>(Engine(), dir_.path().string());
        ASSERT_FALSE(database_->target().empty()) << database_->error();
        ASSERT_TRUE(server_.Start(ORDER_SERVER_BIN, database_->target(), extra, dir_.file("server.log")))
            << "order-server did not start";
    }
    void SetUp() override { StartServer(); }
    void TearDown() override {
        if (HasFailure()) {
            std::ifstream log(dir_.file("server.log"));
            std::string line;
            std::string tail;
            while (std::getline(log, line)) tail += line + "\n";
            if (tail.size() > 4000) tail = tail.substr(tail.size() - 4000);
            std::cerr << "--- server log ---\n" << tail;
        }
    }

    TempDir dir_;
    std::unique_ptr<TestDatabase> database_;
    ServerProcess server_;
};

// The fixture's cases once on each engine; a case's name ends in its engine.
template <typename Fixture>
class OnEachEngine : public Fixture, public ::testing::WithParamInterface<const char*> {
  protected:
    const char* Engine() const override { return this->GetParam(); }
};

inline std::string EngineName(const ::testing::TestParamInfo<const char*>& param) {
    return param.param;
}
#define INSTANTIATE_FOR_ENGINES(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values("sqlite", "postgresql"), EngineName)
