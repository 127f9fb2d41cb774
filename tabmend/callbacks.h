#pragma once
// The progress window's side of a verification: the callbacks the driver and
// the table utility call, the header question, and the version check.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bde/tutil/tutil.h"

namespace tabmend {

// The phase of a run a status record reports, and where in it.
enum ReportPhase : uint8_t { kPhaseVerification = 0, kPhaseRepair = 1, kPhasePack = 2, kPhaseOrphans = 3 };
enum ReportState : uint8_t { kStateBegin = 0, kStateMessage = 1, kStateEnd = 2 };

// Client data of the progress callback: whose progress a buffer holds.
enum ProgressClient : uint32_t {
  kProgressVerify = 0,   // the utility's verification (its 268-byte buffer)
  kProgressRebuild = 1,  // the utility's rebuild
  kProgressDriver = 2,   // the driver's own descriptor; also the status callback's client data
  kProgressPack = 3,     // the pack's buffer
};

// Status record handed to the status callback.
struct TCallbackRecord {
  uint16_t Percent = 0;
  uint8_t Phase = 0;  // ReportPhase
  uint8_t State = 0;  // ReportState
  int32_t RecordCount = -1;
  std::string Drive, Directory, TableName, Extension;
  uint16_t Code = 0;
  std::string Message;
  double Date = 0, Time = 0;
};

// The driver's own progress descriptor: int16 percent + 128-byte message.
constexpr size_t kProgressMessageAt = 2, kProgressMessageSize = 128;
constexpr size_t kProgressDescSize = kProgressMessageAt + kProgressMessageSize;
// The pack's buffer: the descriptor + the record count (int32 right after it).
constexpr size_t kPackRecordCountAt = kProgressDescSize;
constexpr size_t kPackBufferSize = kPackRecordCountAt + 4;

int32_t ProgressCallback(int32_t cbType, uint32_t clientData, void* info);
int32_t StatusCallback(int32_t cbType, uint32_t clientData, void* record);
// Asks whether to take the header from a backup copy; folder := the chosen
// folder, empty when declined. Abort raises EAbort.
void HeaderCallback(const std::string& tablePath, const std::string& errorText, std::string& folder);

// What a progress buffer shows: the bar value (-1: leave at 0) and, when
// statusSet, the status text.
struct ProgressShown {
  int value = 0;
  bool statusSet = false;
  std::string status;
};
ProgressShown DecodeProgress(uint32_t clientData, const uint8_t* info);
// Value of the run of decimal digits ending the text; -1 when none.
int64_t TrailingNumber(const std::string& text);

// The engine and utility versions must agree (builds ignored); otherwise the
// EQUALS section of the host's INI file decides.
bool CheckBDEVersion(const tutil::Version& utility, const tutil::Version& engine, const std::string& hostIni);

// The folder browser, replaceable in tests: (title, initial, status, folder) -> chosen.
using FolderBrowser = std::function<bool(const std::string&, const std::string&, const std::string&, std::string&)>;
void SetFolderBrowser(FolderBrowser browser);  // nullptr: the Qt dialog
bool BrowseForFolder(const std::string& title, const std::string& initial, const std::string& status,
                     std::string& folder);

// Window handling (the window exists only during one CheckTable).
void ShowProgressWindow();
void HideProgressWindow();
void FreeProgressWindow();
bool StopRequested();
void RequestStop();  // what the stop button does
// The label texts, for tests.
std::string WindowStatusText();
std::string WindowFileText();
int WindowBarValue();
void SetWindowStatus(const std::string& text);
// Called while a window is shown, after every processing of pending events (tests).
void SetProcessHook(std::function<void()> hook);

}  // namespace tabmend
