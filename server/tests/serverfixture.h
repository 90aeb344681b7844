#pragma once
// A real order-server process on a fresh database in a temp folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "serverprocess.h"
#include "tempdir.h"

class ServerFixture : public ::testing::Test {
  protected:
    void StartServer(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(server_.Start(ORDER_SERVER_BIN, dir_.file("orders.db"), extra, dir_.file("server.log")))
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
    ServerProcess server_;
};
