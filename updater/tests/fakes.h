/*
 * Test doubles for the seams. ScriptedBoxes records every box; an Ok-only box returns Ok, and any
 * other takes the next queued answer or No when the queue is empty. RecordingSleeper records each
 * pause without waiting, and onSleep lets a test act at one. RecordingView keeps every text pair
 * and file range, the last positions, and a count of Close calls.
 */
#pragma once
// The seams' test doubles: scripted message boxes, a sleeper that only records, a view that records.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "messageboxes.h"
#include "sleeper.h"
#include "updateview.h"

namespace updater::test {

class ScriptedBoxes final : public MessageBoxes {
  public:
    struct Shown {
        std::string text, caption;
        MbIcon icon;
        MbButtons buttons;
    };
    MbResult Show(const std::string& text, const std::string& caption, MbIcon icon,
                  MbButtons buttons) override {
        std::lock_guard<std::mutex> lock(mutex_);
        shown.push_back({text, caption, icon, buttons});
        // Ok-only boxes never take an answer from the queue.
        if (buttons == MbButtons::Ok) return MbResult::Ok;
        if (answers.empty()) return MbResult::No;
        MbResult r = answers.front();
        answers.pop_front();
        return r;
    }
    std::deque<MbResult> answers;
    std::vector<Shown> shown;

  private:
    std::mutex mutex_;
};

class RecordingSleeper final : public Sleeper {
  public:
    void Sleep(int ms) override {
        pauses.push_back(ms);
        if (onSleep) onSleep(ms);
    }
    std::vector<int> pauses;
    std::function<void(int)> onSleep;
};

class RecordingView final : public UpdateView {
  public:
    void ShowTexts(const std::string& c, const std::string& s) override { texts.push_back({c, s}); }
    void SetOverallPosition(std::int64_t p) override { overall = p; }
    void SetFileRange(std::int64_t m) override { fileRanges.push_back(m); }
    void SetFilePosition(std::int64_t p) override { file = p; }
    void Close() override { ++closed; }

    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::int64_t> fileRanges;
    std::int64_t overall = 0, file = 0;
    int closed = 0;
};

}  // namespace updater::test
