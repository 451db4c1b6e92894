// Frames reach the window on the main thread: the newest frame of those handed over is shown,
// the pixels the mask leaves empty show the window's back buffer, and the shown frame is kept in
// the back buffer; a frame dropped after the thread stopped never shows.
#include "visualiser/frame_output.h"

#include <gtest/gtest.h>

#include "platform/fakes/fake_window_backend.h"
#include "platform/windows/window_system.h"
#include "ui/window_surface.h"

namespace visualiser {
namespace {

class Mailbox : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<platform::FakeWindowBackend>(clock);
    backend = fake.get();
    system = std::make_unique<platform::WindowSystem>(std::move(fake), clock);
    platform::WindowSystem::SetCurrent(system.get());
    platform::WindowOptions options;
    options.width = 40, options.height = 20;
    window = system->Create(options);
    system->Show(window, platform::ShowMode::Normal);
    // The back buffer: red everywhere.
    surface.CreateBackBuffer(40, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) surface.BackBuffer().Row(y)[3 * x + 2] = 0xFF;
    output.BindBackground(&surface);
  }
  void TearDown() override { platform::WindowSystem::SetCurrent(nullptr); }

  // A width x height frame of one colour (blue, green, red bytes).
  std::vector<uint8_t> Frame(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = b, pixels[i + 1] = g, pixels[i + 2] = r;
    return pixels;
  }

  platform::ManualClock clock;
  platform::FakeWindowBackend* backend = nullptr;
  std::unique_ptr<platform::WindowSystem> system;
  platform::WindowId window = 0;
  ui::WindowSurface surface;
  MailboxFrameOutput output;
};

TEST_F(Mailbox, TheNewestFrameShowsWithTheBackBufferWhereTheMaskIsEmpty) {
  const std::vector<uint8_t> old = Frame(4, 2, 0, 0, 0x80), blue = Frame(4, 2, 0xFF, 0, 0);
  const std::vector<uint8_t> mask = {0, 0, 9, 9, 0, 0, 9, 9};  // left half empty
  const uint64_t before = output.Presented();
  output.Show(window, 10, 5, old.data(), 16, 4, 2, mask.data());
  output.Show(window, 10, 5, blue.data(), 16, 4, 2, mask.data());
  system->PumpOnce(0);
  EXPECT_EQ(output.Presented(), before + 1);  // one task, the newest frame
  EXPECT_EQ(backend->PixelAt(window, 10, 5), 0xFF0000u);  // background
  EXPECT_EQ(backend->PixelAt(window, 12, 6), 0x0000FFu);  // the frame
  EXPECT_EQ(backend->PixelAt(window, 14, 5), 0u);         // beside the view: untouched
  // A repaint from the back buffer shows the same picture.
  EXPECT_EQ(surface.BackBuffer().Row(6)[3 * 12], 0xFF);
  EXPECT_EQ(surface.BackBuffer().Row(5)[3 * 10 + 2], 0xFF);
}

// A frame of the small view reaches the screen as its own rectangle and nothing larger.
TEST_F(Mailbox, AFrameShowsOnlyTheViewsRectangle) {
  const std::vector<uint8_t> blue = Frame(6, 3, 0xFF, 0, 0);
  const std::vector<uint8_t> mask(6 * 3, 1);
  system->PumpOnce(0);
  backend->commitCalls.clear();
  output.Show(window, 12, 7, blue.data(), 24, 6, 3, mask.data());
  system->PumpOnce(0);
  ASSERT_EQ(backend->commitCalls.size(), 1u);
  EXPECT_EQ(backend->commitCalls[0], (std::vector<platform::Area>{{12, 7, 6, 3}}));
}

TEST_F(Mailbox, ADroppedFrameNeverShows) {
  const std::vector<uint8_t> blue = Frame(4, 2, 0xFF, 0, 0);
  const uint64_t before = output.Presented();
  output.Show(window, 0, 0, blue.data(), 16, 4, 2, nullptr);
  output.Drop();
  system->PumpOnce(0);
  EXPECT_EQ(output.Presented(), before);
  EXPECT_EQ(backend->PixelAt(window, 1, 1), 0u);
}

}  // namespace
}  // namespace visualiser
