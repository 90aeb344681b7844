#pragma once
// What the history-tab tests share: the history searches the peer has seen, and a wait for a search to
// end that says where it stands when it does not.
#include <gtest/gtest.h>

#include <QLabel>

#include "history/historysearch.h"
#include "history/historysearchpane.h"
#include "history/historytab.h"
#include "protocol/services.h"
#include "testsupport.h"

namespace history {

class HistoryFixture : public testsupport::ScreenFixture {
  protected:
    std::size_t Searches() const {
        std::size_t n = 0;
        for (const auto& r : peer_->Requests()) n += r.type == protocol::frametype::kHistory;
        return n;
    }
    void Wait(HistoryTab& tab) {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !tab.search().Running(); }))
            << "the search did not end: " << tab.pane()->statusLabel()->text().toStdString();
    }
};

}  // namespace history
