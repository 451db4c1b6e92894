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
#include "platform/fakes/eventually.h"

namespace isoburn {
namespace {

constexpr const char* kProgId = "Test.Class";
// Only keeps a test from hanging where an answer must come: on a starved machine it can be slow.
constexpr int kGuardMs = 60000;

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
  auto object = AutomationObject::Create(folder_.Path(), kProgId, kGuardMs);
  ASSERT_TRUE(object);
  std::vector<RpcValue> arguments{std::string("a b"), std::int32_t{21}, false};
  auto result = object->Call("Swap", arguments);
  ASSERT_TRUE(result.has_value()) << object->LastError();
  EXPECT_EQ(*result, RpcValue{std::string("done")});
  EXPECT_EQ(arguments, (std::vector<RpcValue>{std::string("a b!"), std::int32_t{42}, true}));
  EXPECT_EQ(object->Call("Nothing"), RpcValue{});
}

TEST_F(AutomationTest, FailedCallLeavesArgumentsAndTheObjectUsable) {
  auto object = AutomationObject::Create(folder_.Path(), kProgId, kGuardMs);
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
  ASSERT_EQ(socket->ReadLine(line, kGuardMs), LineSocket::Read::Line);
  EXPECT_EQ(line.rfind("ERR", 0), 0u);
}

TEST_F(AutomationTest, AnUnreadableCallIsAnsweredWithAnError) {
  auto socket = LineSocket::Connect(ClassSocketPath(folder_.Path(), kProgId));
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->WriteLine(EncodeCreate(kProgId)));
  std::string line;
  ASSERT_EQ(socket->ReadLine(line, kGuardMs), LineSocket::Read::Line);
  ASSERT_TRUE(socket->WriteLine("CALL Swap Q"));
  ASSERT_EQ(socket->ReadLine(line, kGuardMs), LineSocket::Read::Line);
  EXPECT_EQ(line.rfind("ERR", 0), 0u);
  EXPECT_EQ(calls_, 0);
}

TEST_F(AutomationTest, CallsFailOnceTheServerIsGone) {
  auto object = AutomationObject::Create(folder_.Path(), kProgId, kGuardMs);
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
  auto object = AutomationObject::Create(folder.Path(), kProgId, kGuardMs);
  ASSERT_TRUE(object);
  object->SetCallTimeout(200);
  EXPECT_FALSE(object->Call("Nothing").has_value());
  EXPECT_FALSE(object->Call("Nothing").has_value());  // the connection was given up
  server.reset();  // ends its waiting connection without the loop
  EXPECT_EQ(calls, 0);
}

// A server with an idle limit (short unless given), its loop pumped on a thread of its own; its
// member "Start" starts work that lasts until Finish.
class IdleServer {
 public:
  explicit IdleServer(int idleMs = 200) : loop_(clock_) {
    std::vector<AutomationMember> members = TestMembers(calls_);
    members.push_back({"Start", {}, [this](std::vector<RpcValue>&) -> RpcValue {
                         busy_ = true;
                         return {};
                       }});
    const auto busy = [this] {
      ++busyAsks_;
      return busy_.load();
    };
    server_ = AutomationServer::Start(ClassSocketPath(folder_.Path(), kProgId), kProgId,
                                      std::move(members), loop_, {idleMs, busy});
    thread_ = std::thread([this] { loop_.Run(); });
  }
  ~IdleServer() {
    server_.reset();
    loop_.Quit();
    thread_.join();
  }
  std::unique_ptr<AutomationObject> Create() {
    return AutomationObject::Create(folder_.Path(), kProgId, kGuardMs);
  }
  void Finish() { busy_ = false; }
  // A client object that never calls, seen from its socket.
  std::unique_ptr<LineSocket> Silent() {
    auto socket = LineSocket::Connect(ClassSocketPath(folder_.Path(), kProgId));
    std::string line;
    if (!socket || !socket->WriteLine(EncodeCreate(kProgId)) ||
        socket->ReadLine(line, kGuardMs) != LineSocket::Read::Line)
      return nullptr;
    return socket;
  }
  // True once the server has ended the silent object's connection (a minute's guard).
  static bool EndedByServer(LineSocket& silent) {
    std::string line;
    return silent.ReadLine(line, kGuardMs) == LineSocket::Read::Closed;
  }
  // How often the server has asked whether work is under way: a silent object that started the
  // work is asked about each time its silence passes the limit.
  int BusyAsks() const { return busyAsks_; }
  // Waits, with a minute's guard, until the server has asked again after `asks`.
  bool AskedAfter(int asks) const {
    return platform::fakes::Eventually([this, asks] { return busyAsks_ > asks; },
                                       std::chrono::milliseconds(kGuardMs), std::chrono::milliseconds(5));
  }

 private:
  platform::SystemClock clock_;
  platform::FormLoop loop_;
  platform::fakes::ScratchFolder folder_;
  int calls_ = 0;
  std::atomic<bool> busy_{false};
  std::atomic<int> busyAsks_{0};
  std::unique_ptr<AutomationServer> server_;
  std::thread thread_;
};

// Clients that never call again took every connection for good; now their silence ends them.
TEST(AutomationIdleTest, SilentClientsAreEndedSoOthersGetIn) {
  IdleServer server;
  std::vector<std::unique_ptr<LineSocket>> silent;
  for (int i = 0; i < 16; ++i) silent.push_back(server.Silent());
  for (const auto& socket : silent) ASSERT_TRUE(socket);
  // No new client asked for room: only their silence can have ended them.
  for (const auto& socket : silent) ASSERT_TRUE(IdleServer::EndedByServer(*socket));
  auto late = server.Create();
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->Call("Nothing").has_value());
}

// The object that started the work waits silently for it; other silent objects are ended.
TEST(AutomationIdleTest, SilenceDoesNotCountForTheObjectWhoseWorkIsUnderWay) {
  IdleServer server;
  auto waiting = server.Create();
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(waiting->Call("Start").has_value());  // before its silence can pass the limit
  auto bystander = server.Silent();
  ASSERT_TRUE(bystander);
  // Its silence has passed the limit once the server asks whether its work is under way.
  ASSERT_TRUE(server.AskedAfter(server.BusyAsks()));
  EXPECT_TRUE(waiting->Call("Nothing").has_value());
  EXPECT_TRUE(IdleServer::EndedByServer(*bystander));
  const int asks = server.BusyAsks();
  server.Finish();
  ASSERT_TRUE(server.AskedAfter(asks));  // its silence passed the limit with the work over
  EXPECT_FALSE(waiting->Call("Nothing").has_value());
}

// With every connection taken, a new client takes the place of the object silent longest; the
// one whose work is under way keeps its place even when it is the oldest.
TEST(AutomationIdleTest, ANewClientTakesThePlaceOfTheObjectSilentLongest) {
  IdleServer server(60000);
  auto working = server.Create();
  ASSERT_TRUE(working);
  ASSERT_TRUE(working->Call("Start").has_value());
  std::vector<std::unique_ptr<AutomationObject>> silent;
  for (int i = 1; i < 16; ++i) {
    silent.push_back(server.Create());
    ASSERT_TRUE(silent.back()) << i;
  }
  // Heard from lately, the first two are not the ones silent longest.
  ASSERT_TRUE(silent[0]->Call("Nothing").has_value());
  ASSERT_TRUE(silent[1]->Call("Nothing").has_value());
  auto late = server.Create();
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->Call("Nothing").has_value());
  EXPECT_TRUE(working->Call("Nothing").has_value());
  EXPECT_FALSE(silent[2]->Call("Nothing").has_value()) << "silent longest";
  for (size_t i : {0u, 1u, 3u, 14u}) EXPECT_TRUE(silent[i]->Call("Nothing").has_value()) << i;
}

}  // namespace
}  // namespace isoburn
