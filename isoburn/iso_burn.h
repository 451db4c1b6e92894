// Iso_Burn, the one class of the ISO server: collects the paths to write, estimates the burn
// time and, from the 300 ms timer of its hidden form, writes the data CD and leaves the result
// word "ok" or "not ok" in "burnfertig.tmp" of the Windows directory. All of it runs on the
// thread of the server's FormLoop; the state is shared by every object of the class.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "isoburn/data_cd_routines.h"
#include "platform/process/form_loop.h"

namespace isoburn {

// What the class needs of its process.
struct IsoBurnHost {
  std::function<std::string()> windowsDirectory;  // the folder of "burnfertig.tmp", ending in "/"
  std::function<std::int32_t()> processId;
  std::function<void()> endProcess;  // ends the server once the current call is answered
  // Any thread: true once the client has gone. A burn then stops and leaves no verdict, which
  // could only land on a later burn's list of the same name.
  std::function<bool()> clientGone;
};

class IsoBurn {
 public:
  static constexpr platform::Millis kTimerInterval = 300;
  static constexpr const char* kResultFileName = "burnfertig.tmp";
  // An 80-minute CD has 360,000 sectors and every file or folder on it takes one at least, so a
  // longer list cannot be written; nor can one whose paths outgrow what such a list needs.
  static constexpr size_t kMaxBurnEntries = 360000;
  static constexpr size_t kMaxBurnListBytes = 16 * 1024 * 1024;

  IsoBurn(platform::FormLoop& loop, DataCdRoutines routines, IsoBurnHost host);
  ~IsoBurn();
  IsoBurn(const IsoBurn&) = delete;
  IsoBurn& operator=(const IsoBurn&) = delete;

  // The members, in the order of the class's interface.
  std::string AX_Test() const { return "hallo"; }
  std::int32_t AX_Exe_ID() const;
  void IsoBurn_Namen(const std::string& volname, std::int32_t speed);
  void IsoBurn_Parameter(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
  bool IsoBurn_AddFiles(const std::string& quelle, const std::string& ziel);
  void IsoBurn_CreateIso(const std::string&) {}
  void IsoBurn_BurnStart(std::int32_t flags);
  std::int32_t IsoBurn_GetFortschritt() const { return 0; }
  bool IsoBurn_Init();
  bool IsoBurn_Ende();
  static std::int32_t IsoBurn_Inc(std::int32_t wert);
  std::int32_t IsoBurn_Wielange(std::int32_t flags);

  // The tick of Timer1: takes an armed burn.
  void Timer1();

  // True from an armed burn of a loaded form until its result is written. Any thread.
  bool Busy() const { return busy_; }

  const std::string& BurnList() const { return burnList_; }
  // More was added than a CD can hold: the list was not kept and the burn reports "not ok".
  bool Overfull() const { return overfull_; }
  const std::string& VolumeName() const { return volumeName_; }
  bool StartArmed() const { return startFlag_ == -1; }
  bool FormLoaded() const { return timer_ != 0; }

 private:
  void UnloadForm();
  void WriteResult(bool written);
  void UpdateBusy() { busy_ = startFlag_ == -1 && timer_ != 0; }
  bool ClientGone() const { return host_.clientGone && host_.clientGone(); }

  platform::FormLoop& loop_;
  DataCdRoutines routines_;
  IsoBurnHost host_;

  std::string burnList_;
  size_t burnEntries_ = 0;
  bool overfull_ = false;
  std::atomic<bool> busy_{false};
  std::string volumeName_;
  std::int32_t speedCode_ = 0;
  std::int32_t burnFlags_ = 0;
  std::int32_t startFlag_ = 0;
  std::string windowsDirectory_;
  platform::FormLoop::TimerId timer_ = 0;
};

}  // namespace isoburn
