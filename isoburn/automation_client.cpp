/*
 * Keeps one socket connection per remote object. Creation sends the class name and needs an ok
 * answer before an object exists; each call then writes one line and reads one back, so requests
 * and answers stay paired by order alone.
 */
#include "isoburn/automation_client.h"

#include "platform/places/places.h"

namespace isoburn {

std::unique_ptr<AutomationObject> AutomationObject::Create(const std::string& runtimeFolder,
                                                           const std::string& progId, int timeoutMs) {
  auto socket = LineSocket::Connect(ClassSocketPath(runtimeFolder, progId));
  if (!socket || !socket->WriteLine(EncodeCreate(progId))) return nullptr;
  std::string line;
  if (socket->ReadLine(line, timeoutMs) != LineSocket::Read::Line) return nullptr;
  auto answer = DecodeResponse(line);
  if (!answer || !answer->ok) return nullptr;
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<AutomationObject>(new AutomationObject(std::move(socket)));
}

std::unique_ptr<AutomationObject> AutomationObject::Create(const std::string& progId) {
  // Waits up to the declared default of 5000 ms for the answer.
  return Create(platform::Places::Get().RuntimeFolder(), progId);
}

std::optional<RpcValue> AutomationObject::Call(const std::string& member,
                                               std::vector<RpcValue>& arguments) {
  if (!socket_) {
    lastError_ = "the connection to the server is gone";
    return std::nullopt;
  }
  std::string line;
  if (!socket_->WriteLine(EncodeRequest({member, arguments})) ||
      socket_->ReadLine(line, callTimeoutMs_) != LineSocket::Read::Line) {
    socket_.reset();  // a late answer would be taken for the next call's
    lastError_ = "the server did not answer";
    return std::nullopt;
  }
  auto response = DecodeResponse(line);
  if (!response) {
    socket_.reset();
    lastError_ = "the server's answer cannot be read";
    return std::nullopt;
  }
  // A refusal was read as a whole line, so the connection stays in step and later calls can still
  // use it.
  if (!response->ok) {
    lastError_ = response->error;
    return std::nullopt;
  }
  // Checked before the move below: two arguments sent and one returned fails with the caller's
  // vector untouched.
  if (response->arguments.size() != arguments.size()) {
    lastError_ = "the server's answer has the wrong number of arguments";
    return std::nullopt;
  }
  arguments = std::move(response->arguments);
  lastError_.clear();
  return std::move(response->result);
}

std::optional<RpcValue> AutomationObject::Call(const std::string& member) {
  // Starts empty, so an answer carrying any arguments fails the count check.
  std::vector<RpcValue> none;
  return Call(member, none);
}

}  // namespace isoburn
