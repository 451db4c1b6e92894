// iso_zrt: the ISO server. A plain start serves the class Iso_Burn until the worker ends the
// process or calls IsoBurn_Ende, or the worker is gone; "/UNREGSERVER" ends at once, as there
// is no registration.
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "isoburn/automation_server.h"
#include "isoburn/client_watch.h"
#include "isoburn/data_cd_burner.h"
#include "isoburn/iso_burn.h"
#include "isoburn/iso_burn_members.h"
#include "isoburn/rpc_socket.h"
#include "platform/process/form_loop.h"
#include "platform/places/places.h"
#include "platform/process/presence_lock.h"

namespace {

// Long enough for a writer to stop its burn and release the drive.
constexpr int kStopGraceMs = 20 * 1000;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (::strcasecmp(argv[i], "/UNREGSERVER") == 0) return 0;
  if (!isoburn::ClientWatch::Arm()) return 0;

  const platform::Places& places = platform::Places::Get();
  // One server serves the class; a second start leaves it to the first.
  auto presence = platform::PresenceLock::TryAcquire(isoburn::kIsoBurnProgId);
  if (!presence) return 0;

  platform::SystemClock clock;
  platform::FormLoop loop(clock);
  // Once the worker has gone, a burn under way stops and leaves no verdict, and the server ends.
  std::atomic<bool> clientGone{false};
  const auto gone = [&clientGone] { return clientGone.load(); };
  // Made before the burn and the server, so that it is gone only after their teardown: a
  // teardown that hangs once the worker has died still ends with the grace.
  isoburn::ClientWatch watch([&] {
    clientGone = true;
    loop.Quit();
  }, kStopGraceMs);
  const char* drive = std::getenv(isoburn::kBurnDriveVariable);
  isoburn::IsoBurn burn(loop, isoburn::MakeDataCdRoutines(drive ? drive : "", gone),
                        {[&] { return places.StateFolder() + "/"; },
                         [] { return static_cast<std::int32_t>(::getpid()); },
                         [&] { loop.Quit(); }, gone});
  auto server = isoburn::AutomationServer::Start(
      isoburn::ClassSocketPath(places.RuntimeFolder(), isoburn::kIsoBurnProgId),
      isoburn::kIsoBurnProgId, isoburn::IsoBurnMembers(burn), loop,
      {isoburn::SessionLimits{}.idleMs, [&burn] { return burn.Busy(); }});
  if (!server) return 1;
  loop.Run();
  return 0;
}
