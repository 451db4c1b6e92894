#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "isoburn/automation_client.h"
#include "isoburn/automation_server.h"
#include "isoburn/rpc_socket.h"
#include "platform/fakes/scratch_folder.h"

namespace isoburn {
namespace {

constexpr const char* kProgId = "Test.Class";

// A class with one member of each kind; Swap changes its by-reference arguments.
std::vector<AutomationMember> TestMembers(int& calls) {
  return {
      {"Swap", {RpcType::Text, RpcType::Int32, RpcType::Bool},
       [&calls](std::vector<RpcValue>& a) -> RpcValue {
         ++calls;
         a[0] = std::get<std::string>(a[0]) + "!";
         a[1] = std::get<std::int32_t>(a[1]) * 2;
         a[2] = !std::get<bool>(a[2]);
         return std::string("done");
       }},
      {"Nothing", {}, [&calls](std::vector<RpcValue>&) -> RpcValue {
         ++calls;
         return {};
       }},
  };
}

TEST(InvokeTest, RefusesUnknownMembersAndWrongArgumentsWithoutCalling) {
  int calls = 0;
  auto members = TestMembers(calls);
  const RpcRequest refused[] = {
      {"Missing", {}},
      {"swap", {RpcValue{std::string()}, RpcValue{std::int32_t{1}}, RpcValue{true}}},
      {"Swap", {RpcValue{std::string()}, RpcValue{std::int32_t{1}}}},
      {"Swap", {RpcValue{std::string()}, RpcValue{true}, RpcValue{true}}},
      {"Swap", {RpcValue{std::int32_t{1}}, RpcValue{std::int32_t{1}}, RpcValue{true}}},
      {"Nothing", {RpcValue{}}},
  };
  for (const RpcRequest& request : refused) {
    RpcResponse response = Invoke(members, request);
    EXPECT_FALSE(response.ok) << request.member;
    EXPECT_FALSE(response.error.empty());
  }
  EXPECT_EQ(calls, 0);
}

class AutomationTest : public ::testing::Test {
 protected:
  AutomationTest() : loop_(clock_) {
    server_ = AutomationServer::Start(ClassSocketPath(folder_.Path(), kProgId), kProgId,
                                      TestMembers(calls_), loop_);
    thread_ = std::thread([this] { loop_.Run(); });
  }
  ~AutomationTest() override {
    loop_.Quit();
    thread_.join();
  }

  platform::SystemClock clock_;
  platform::FormLoop loop_;
  platform::fakes::ScratchFolder folder_;
  int calls_ = 0;
  std::unique_ptr<AutomationServer> server_;
  std::thread thread_;
};

TEST_F(AutomationTest, ByReferenceArgumentsComeBackChanged) {
  ASSERT_TRUE(server_);
  auto object = AutomationObject::Create(folder_.Path(), kProgId);
  ASSERT_TRUE(object);
  std::vector<RpcValue> arguments{std::string("a b"), std::int32_t{21}, false};
  auto result = object->Call("Swap", arguments);
  ASSERT_TRUE(result.has_value()) << object->LastError();
  EXPECT_EQ(*result, RpcValue{std::string("done")});
  EXPECT_EQ(arguments, (std::vector<RpcValue>{std::string("a b!"), std::int32_t{42}, true}));
  EXPECT_EQ(object->Call("Nothing"), RpcValue{});
}

TEST_F(AutomationTest, FailedCallLeavesArgumentsAndTheObjectUsable) {
  auto object = AutomationObject::Create(folder_.Path(), kProgId);
  ASSERT_TRUE(object);
  std::vector<RpcValue> arguments{std::int32_t{1}};
  EXPECT_FALSE(object->Call("Swap", arguments).has_value());
  EXPECT_NE(object->LastError().find("wrong number"), std::string::npos);
  EXPECT_EQ(arguments, std::vector<RpcValue>{std::int32_t{1}});
  EXPECT_FALSE(object->Call("Unknown").has_value());
  EXPECT_TRUE(object->Call("Nothing").has_value());
}

TEST_F(AutomationTest, SocketIsPrivateAndOnlyTheRightClassIsCreated) {
  struct stat info {};
  ASSERT_EQ(::stat(ClassSocketPath(folder_.Path(), kProgId).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(AutomationObject::Create(folder_.Path(), "Other.Class"));
  // A connection named after another class reaches this server's socket only by its file name.
  auto socket = LineSocket::Connect(ClassSocketPath(folder_.Path(), kProgId));
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->WriteLine(EncodeCreate("Other.Class")));
  std::string line;
  ASSERT_EQ(socket->ReadLine(line, 2000), LineSocket::Read::Line);
  EXPECT_EQ(line.rfind("ERR", 0), 0u);
}

TEST_F(AutomationTest, AnUnreadableCallIsAnsweredWithAnError) {
  auto socket = LineSocket::Connect(ClassSocketPath(folder_.Path(), kProgId));
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->WriteLine(EncodeCreate(kProgId)));
  std::string line;
  ASSERT_EQ(socket->ReadLine(line, 2000), LineSocket::Read::Line);
  ASSERT_TRUE(socket->WriteLine("CALL Swap Q"));
  ASSERT_EQ(socket->ReadLine(line, 2000), LineSocket::Read::Line);
  EXPECT_EQ(line.rfind("ERR", 0), 0u);
  EXPECT_EQ(calls_, 0);
}

TEST_F(AutomationTest, CallsFailOnceTheServerIsGone) {
  auto object = AutomationObject::Create(folder_.Path(), kProgId);
  ASSERT_TRUE(object);
  server_.reset();
  EXPECT_FALSE(object->Call("Nothing").has_value());
  EXPECT_FALSE(AutomationObject::Create(folder_.Path(), kProgId));
}

TEST(AutomationClientTest, CreationFailsWhereNobodyServes) {
  platform::fakes::ScratchFolder folder;
  EXPECT_FALSE(AutomationObject::Create(folder.Path(), kProgId, 200));
}

TEST(AutomationClientTest, CallTimesOutWhileTheLoopIsBusy) {
  platform::fakes::ScratchFolder folder;
  platform::SystemClock clock;
  platform::FormLoop loop(clock);  // never pumped: every call stays unanswered
  int calls = 0;
  auto server = AutomationServer::Start(ClassSocketPath(folder.Path(), kProgId), kProgId,
                                        TestMembers(calls), loop);
  auto object = AutomationObject::Create(folder.Path(), kProgId);
  ASSERT_TRUE(object);
  object->SetCallTimeout(200);
  EXPECT_FALSE(object->Call("Nothing").has_value());
  EXPECT_FALSE(object->Call("Nothing").has_value());  // the connection was given up
  server.reset();  // ends its waiting connection without the loop
  EXPECT_EQ(calls, 0);
}

// A server with a short idle limit, its loop pumped on a thread of its own.
class IdleServer {
 public:
  explicit IdleServer(std::function<bool()> busy) : loop_(clock_) {
    server_ = AutomationServer::Start(ClassSocketPath(folder_.Path(), kProgId), kProgId,
                                      TestMembers(calls_), loop_, {200, std::move(busy)});
    thread_ = std::thread([this] { loop_.Run(); });
  }
  ~IdleServer() {
    server_.reset();
    loop_.Quit();
    thread_.join();
  }
  std::unique_ptr<AutomationObject> Create() {
    return AutomationObject::Create(folder_.Path(), kProgId, 1000);
  }

 private:
  platform::SystemClock clock_;
  platform::FormLoop loop_;
  platform::fakes::ScratchFolder folder_;
  int calls_ = 0;
  std::unique_ptr<AutomationServer> server_;
  std::thread thread_;
};

// Clients that never call again took every connection for good; now their silence ends them.
TEST(AutomationIdleTest, SilentClientsAreEndedSoOthersGetIn) {
  IdleServer server(nullptr);
  std::vector<std::unique_ptr<AutomationObject>> silent;
  for (int i = 0; i < 16; ++i) silent.push_back(server.Create());
  for (const auto& object : silent) ASSERT_TRUE(object);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto late = server.Create();
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->Call("Nothing").has_value());
  EXPECT_FALSE(silent[0]->Call("Nothing").has_value());
}

TEST(AutomationIdleTest, SilenceDoesNotCountWhileTheWorkIsUnderWay) {
  std::atomic<bool> busy{true};
  IdleServer server([&busy] { return busy.load(); });
  auto waiting = server.Create();
  ASSERT_TRUE(waiting);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(waiting->Call("Nothing").has_value());
  busy = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(waiting->Call("Nothing").has_value());
}

}  // namespace
}  // namespace isoburn
