// The Animation control type: its factory builds a fresh visualiser control and makes the next
// start set the visualiser up again.
#include "visualiser/animation.h"

#include <gtest/gtest.h>

namespace {

TEST(AnimationType, EveryNewControlClearsTheSetUpState) {
  engine::ClassRegistry registry;
  visualiser::Animation::Register(registry);
  ASSERT_EQ(registry.FactoryOf("Animation"), &visualiser::Animation::Create);
  for (int round = 0; round < 2; ++round) {
    visualiser::VisualiserActive = true;
    visualiser::VisualiserPaused = true;
    std::unique_ptr<engine::Control> control = registry.FactoryOf("Animation")();
    auto* animation = dynamic_cast<visualiser::Animation*>(control.get());
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->firstStart);
    EXPECT_FALSE(animation->switching);
    EXPECT_FALSE(visualiser::VisualiserActive);
    EXPECT_FALSE(visualiser::VisualiserPaused);
  }
}

}  // namespace
