// What the data-CD burn needs of the ISO server: its program started and ended, and an
// automation object of its class. Only programs this link started are ever ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "isoburn/automation_client.h"

namespace zazodur {

inline constexpr const char* kIsoServerProgId = "ZRT_AX_Burn.Iso_Burn";

class IsoServerLink {
 public:
  virtual ~IsoServerLink() = default;
  // Starts the server program; with unregister it removes its registration and ends.
  virtual void StartProgram(bool unregister) = 0;
  // An object of the server's class, or null when no server answers.
  virtual std::unique_ptr<isoburn::AutomationObject> CreateObject() = 0;
  // True while a program started here runs.
  virtual bool ProgramRunning() = 0;
  // True when processId is a program started here: a server left by an earlier worker is
  // never driven, its burn and its verdict belong to nobody.
  virtual bool Started(std::int32_t processId) = 0;
  // Ends every program started here.
  virtual void EndPrograms() = 0;
};

// The staged program "iso_zrt" in the worker's folder, served in the user's runtime folder.
class ProcessIsoServerLink final : public IsoServerLink {
 public:
  ProcessIsoServerLink(std::string programPath, std::string runtimeFolder);
  ~ProcessIsoServerLink() override;  // ends what still runs

  void StartProgram(bool unregister) override;
  std::unique_ptr<isoburn::AutomationObject> CreateObject() override;
  bool ProgramRunning() override;
  bool Started(std::int32_t processId) override;
  void EndPrograms() override;

 private:
  std::string programPath_;
  std::string runtimeFolder_;
  std::vector<pid_t> started_;
};

}  // namespace zazodur
