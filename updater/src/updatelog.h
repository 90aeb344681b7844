#pragma once
// The day log under "Log_Update" beside the program: one CP949 line per call, CR LF ended, the file
// opened and closed for every line so that the main thread and the worker can both write without a lock.
#include <string>

#include "text.h"
#include "wallclock.h"

namespace updater {

class UpdateLog {
  public:
    // programFolder ends with "/"; an empty folder means "no place to log": every line is dropped.
    UpdateLog(std::string programFolder, WallClock& clock)
        : folder_(std::move(programFolder)), clock_(clock) {}

    // Appends one line to today's file; false when it could not be written (the line is dropped).
    bool Write(const std::string& message);

    template <typename... Args>
    bool WriteF(const char* fmt, Args... args) {
        return Write(Format(fmt, args...));
    }

    // Removes the month folder of three months ago, with everything in it.
    void DeleteOldLogs();

    std::string LogFolder() const { return folder_ + "Log_Update"; }
    static std::string MonthFolderName(int year, int month);
    static std::string DayFileName(const LocalTime& t);
    static std::string TimeStamp(const LocalTime& t);

  private:
    std::string folder_;
    WallClock& clock_;
};

// Removes a folder and everything in it; errors are ignored, a missing folder is none.
void DeleteFolder(const std::string& path);

inline constexpr const char* kProgramStartLine =
    "========================= 프로그램 시작 =========================";
inline constexpr const char* kProgramEndLine =
    "========================= 프로그램 종료 =========================";

}  // namespace updater
