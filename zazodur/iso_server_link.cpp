#include "zazodur/iso_server_link.h"

#include "isoburn/rpc_socket.h"
#include "platform/process/spawn.h"

namespace zazodur {

namespace {

constexpr int kCreateTimeoutMs = 500;  // a live server answers a creation at once
constexpr int kEndGraceMs = 5000;      // for a burn under way to stop and release the drive

}  // namespace

ProcessIsoServerLink::ProcessIsoServerLink(std::string programPath, std::string runtimeFolder)
    : programPath_(std::move(programPath)), runtimeFolder_(std::move(runtimeFolder)) {}

ProcessIsoServerLink::~ProcessIsoServerLink() { EndPrograms(); }

// The server ends with the thread that starts it (the parent-death signal follows that thread):
// the worker's one thread, which lives as long as the worker.
void ProcessIsoServerLink::StartProgram(bool unregister) {
  platform::SpawnRequest request;
  request.program = programPath_;
  if (unregister) request.arguments.push_back("/UNREGSERVER");
  const pid_t pid = platform::SpawnProcess(request);
  if (pid > 0) started_.push_back(pid);
}

std::unique_ptr<isoburn::AutomationObject> ProcessIsoServerLink::CreateObject() {
  return isoburn::AutomationObject::Create(runtimeFolder_, kIsoServerProgId, kCreateTimeoutMs);
}

bool ProcessIsoServerLink::ProgramRunning() {
  for (pid_t pid : started_)
    if (platform::ChildRunning(pid)) return true;
  return false;
}

bool ProcessIsoServerLink::Started(std::int32_t processId) {
  for (pid_t pid : started_)
    if (pid == processId) return true;
  return false;
}

void ProcessIsoServerLink::EndPrograms() {
  for (pid_t pid : started_) platform::EndChild(pid, kEndGraceMs);
  // A server ended by a signal leaves its socket and lock file behind.
  if (!started_.empty()) isoburn::RemoveLeftServerFiles(runtimeFolder_, kIsoServerProgId);
  started_.clear();
}

}  // namespace zazodur
