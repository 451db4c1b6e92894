#include "isoburn/iso_burn.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include <unistd.h>

#include "platform/files/text_file.h"

namespace isoburn {

namespace {

// The speed code's flag bits (code x 2), wrapping like the 32-bit product instead of overflowing.
std::int32_t SpeedBits(std::int32_t code) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(code) * 2u);
}

}  // namespace

IsoBurn::IsoBurn(platform::FormLoop& loop, DataCdRoutines routines, IsoBurnHost host)
    : loop_(loop), routines_(std::move(routines)), host_(std::move(host)) {}

IsoBurn::~IsoBurn() { UnloadForm(); }

std::int32_t IsoBurn::AX_Exe_ID() const { return host_.processId ? host_.processId() : 0; }

void IsoBurn::IsoBurn_Namen(const std::string& volname, std::int32_t speed) {
  startFlag_ = 0;
  UpdateBusy();
  volumeName_ = volname;
  speedCode_ = speed;
}

bool IsoBurn::IsoBurn_AddFiles(const std::string& quelle, const std::string&) {
  if (overfull_) return false;
  if (burnEntries_ >= kMaxBurnEntries || burnList_.size() + quelle.size() + 1 > kMaxBurnListBytes) {
    // Half a list would write half a CD and call it done; none gives "not ok" instead.
    overfull_ = true;
    burnList_.clear();
    burnList_.shrink_to_fit();
    return false;
  }
  burnList_ += quelle;
  burnList_.push_back('\0');
  ++burnEntries_;
  return false;
}

void IsoBurn::IsoBurn_BurnStart(std::int32_t flags) {
  burnFlags_ = flags;
  startFlag_ = -1;
  UpdateBusy();
}

bool IsoBurn::IsoBurn_Init() {
  burnList_.clear();
  burnEntries_ = 0;
  overfull_ = false;
  // The named event of the Windows server is opened by nobody else; there is nothing to reset.
  if (windowsDirectory_.empty() && host_.windowsDirectory) windowsDirectory_ = host_.windowsDirectory();
  if (timer_ == 0) timer_ = loop_.AddTimer(kTimerInterval, [this] { Timer1(); });
  UpdateBusy();
  return false;
}

bool IsoBurn::IsoBurn_Ende() {
  startFlag_ = 0;
  UnloadForm();
  if (host_.endProcess) host_.endProcess();
  return false;
}

std::int32_t IsoBurn::IsoBurn_Inc(std::int32_t wert) {
  return wert == std::numeric_limits<std::int32_t>::max() ? 0 : wert + 1;
}

std::int32_t IsoBurn::IsoBurn_Wielange(std::int32_t flags) {
  std::int64_t size = routines_.getDirsSize ? routines_.getDirsSize(burnList_ + '\0', flags) : 0;
  std::int32_t speed = routines_.getWriterSpeed ? routines_.getWriterSpeed() : 0;
  if (speed < 0) return -1;
  if (speedCode_ == 1 || speedCode_ == 2 || speedCode_ == 4) speed = speedCode_;
  if (speed == 0) return 0;
  // Six minutes at single speed plus the data at 150 bytes per millisecond and speed factor.
  double millis = 360000.0 / speed + static_cast<double>(size) / (speed * 150.0);
  std::fesetround(FE_TONEAREST);  // halves to even
  double rounded = std::nearbyint(millis);
  if (rounded > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

void IsoBurn::Timer1() {
  if (startFlag_ != -1) return;
  startFlag_ = 0;
  std::int32_t result = 0;
  const std::string unreadableNote = windowsDirectory_ + kUnreadableSourceFileName;
  ::unlink(unreadableNote.c_str());  // an earlier burn's
  if (routines_.writeDirs && !overfull_ && !ClientGone())
    result = routines_.writeDirs(burnList_ + '\0', volumeName_, burnFlags_ | SpeedBits(speedCode_));
  if (ClientGone()) return UpdateBusy();
  const std::string unreadable =
      result == 0 && routines_.unreadableSource ? routines_.unreadableSource() : "";
  // The note is there before the verdict the worker waits for.
  if (!unreadable.empty()) platform::WriteFileAtomic(unreadableNote, unreadable);
  WriteResult(result != 0);
  UpdateBusy();
}

void IsoBurn::UnloadForm() {
  if (timer_ != 0) loop_.RemoveTimer(timer_);
  timer_ = 0;
  UpdateBusy();
}

// The worker polls for the file's existence, so it appears only complete (temporary file and
// rename), replacing whatever had that name.
void IsoBurn::WriteResult(bool written) {
  platform::WriteFileAtomic(windowsDirectory_ + kResultFileName, written ? "ok" : "not ok");
}

}  // namespace isoburn
