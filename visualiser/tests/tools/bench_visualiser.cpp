// Times the visualiser's frames over a ring of music, with the shipped palettes and mask:
//   bench_visualiser <small|window|full> <frames>          as fast as frames go: frames/second
//   bench_visualiser <small|window|full> <frames> paced    at the frame thread's own pace (40 ms),
//                                                          as the program runs it: CPU share
// Each frame is handed on as in the program (the small and window views to the frame mailbox,
// full screen to a 640 x 480 surface in memory).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "visualiser/animation.h"
#include "visualiser/fakes/fake_full_screen_display.h"
#include "visualiser/frame_driver.h"
#include "visualiser/frame_output.h"

namespace {

using namespace visualiser;

std::vector<uint8_t> MusicRing() {
  std::vector<uint8_t> ring(141120);
  for (size_t i = 0; i + 3 < ring.size(); i += 4) {
    const double t = static_cast<double>(i / 4) / 44100;
    const double v = 0.6 * std::sin(2 * M_PI * 110 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 2 * t)) +
                     0.25 * std::sin(2 * M_PI * 1320 * t);
    const auto s = static_cast<int16_t>(v * 32767);
    for (int ch = 0; ch < 2; ++ch) std::memcpy(&ring[i + 2 * static_cast<size_t>(ch)], &s, 2);
  }
  return ring;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_visualiser <small|window|full> <frames> [paced]\n");
    return 2;
  }
  const std::string view = argv[1];
  const int frames = std::max(1, std::atoi(argv[2]));
  const bool paced = argc > 3 && std::string(argv[3]) == "paced";
  if (chdir(TG_STAGE_DIR) != 0) std::fprintf(stderr, "no staged files: defaults are used\n");

  fakes::FakeFullScreenDisplay display;
  AnimationRenderer& r = TheAnimationRenderer();
  r.SetFullScreenDisplay(&display);
  r.Setup(1, 42, 372, 145, 95, 145, 95);
  if (view != "small") r.EnterWindowMode(2);
  if (view == "full") r.EnterFullScreen();
  r.Warp().automode = true;

  const std::vector<uint8_t> ring = MusicRing();
  FrameDriver& driver = TheFrameDriver();
  FrameEnvironment env;
  env.output = &TheFrameOutput();
  env.songPlaying = true;
  env.visualiserActive = true;
  env.ring = {ring.data(), static_cast<int32_t>(ring.size()), 0};

  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  for (int i = 0; i < frames; ++i) {
    const int64_t began = TickCount();
    env.now = began;
    env.ring.playOffset = static_cast<int32_t>((static_cast<int64_t>(i) * 7056) % 141120);
    driver.Frame(env);
    if (paced)
      std::this_thread::sleep_for(std::chrono::milliseconds(WaitAfterFrame(FramePass::Drawn, TickCount() - began)));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  std::printf("%s view %dx%d: %d frames in %.3f s = %.1f frames/s, CPU %.1f%% of one core\n",
              view.c_str(), r.Context().effectWidth, r.Context().effectHeight, frames, wall,
              frames / wall, 100 * cpu / wall);
  return 0;
}
