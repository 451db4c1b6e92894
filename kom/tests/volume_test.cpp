/*
 * Checks the conversion between the interface's volume and a mixer control's value, first as bare
 * arithmetic and then through the channel variable that SetVol writes and GetVol reads. The
 * fixture tests compare the stored variable as well as the volume read back, because the stored
 * value is one higher than the control value, which leaves 0 to mean that no volume was ever set.
 * Expected numbers follow from integer division that drops the remainder in both directions.
 */
#include "kom/volume.h"

#include <gtest/gtest.h>

#include "kom/channel.h"
#include "kom/tests/channel_fixture.h"

namespace {

using kom::MixerControl;

using VolumeTest = kom_test::ChannelFixture;

TEST(MixerFormula, ControlValuesBothWays) {
  struct Case {
    int32_t volume;
    MixerControl control;
    uint32_t value;
    int32_t volume_back;
  };
  // For 16383 on 0 to 65535, 65535 * 16383 / 32766 is 32767.5, cut to 32767; the way back gives
  // 16382.75, cut to 16382.
  const Case cases[] = {
      {16383, {0, 65535}, 32767, 16382},  // truncated both ways
      {1, {0, 65535}, 2, 0},
      {32762, {0, 65535}, 65526, 32761},
      {0, {0, 65535}, 0, 0},
      {32766, {0, 65535}, 65535, 32766},
      {0, {100, 200}, 100, 0},              // a control whose range does not start at 0
      {32766, {100, 200}, 200, 32766},
      {16383, {100, 200}, 150, 16383},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kom::ControlValueForVolume(c.volume, c.control), c.value) << c.volume;
    EXPECT_EQ(kom::VolumeForControlValue(c.value, c.control), c.volume_back) << c.volume;
  }
  // Equal bounds leave a span of 0, so full volume is returned before the division is reached.
  EXPECT_EQ(kom::VolumeForControlValue(5, {7, 7}), 32766);
  EXPECT_EQ(kom::VolumeForControlValue(90000, {0, 65535}), 32766);
}

TEST_F(VolumeTest, SetVolLeavesTheControlValuePlusOneInVariableNine) {
  EXPECT_EQ(KomGetVar(kom::kVarMixerVolume), 0);
  EXPECT_EQ(GetVol(), 32766);  // never set: full
  ASSERT_EQ(SetVol(16383), 0);
  EXPECT_EQ(KomGetVar(kom::kVarMixerVolume), 32767 + 1);
  EXPECT_EQ(GetVol(), 16382);
  ASSERT_EQ(SetVol(0), 0);
  EXPECT_EQ(KomGetVar(kom::kVarMixerVolume), 1);
  EXPECT_EQ(GetVol(), 0);
}

// Both ways truncate: a volume read back is the one set or one step below it, never more.
TEST_F(VolumeTest, AVolumeReadBackIsTheOneSetOrOneStepBelow) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0}, {1, 0}, {1234, 1233}, {16383, 16382}, {21844, 21844}, {32761, 32760}, {32762, 32761}};
  for (const auto& [set, read] : cases) {
    ASSERT_EQ(SetVol(set), 0);
    EXPECT_EQ(GetVol(), read) << set;
  }
}

TEST_F(VolumeTest, VolumesOutsideTheScaleAreClamped) {
  const std::pair<int32_t, int32_t> cases[] = {{40000, 32762}, {32763, 32762}, {-5, 0}};
  for (const auto& [given, acts_as] : cases) {
    SetVol(acts_as);
    int32_t expected = KomGetVar(kom::kVarMixerVolume);
    // A different volume goes in between, so a SetVol that ignored the out-of-range input would
    // leave the wrong value and fail.
    SetVol(12345);
    ASSERT_EQ(SetVol(given), 0);
    EXPECT_EQ(KomGetVar(kom::kVarMixerVolume), expected) << given;
  }
}

TEST_F(VolumeTest, AValueFromAnotherProcessOutsideTheBoundsIsClamped) {
  KomSetVar(kom::kVarMixerVolume, 1000000);
  EXPECT_EQ(GetVol(), 32766);
}

TEST_F(VolumeTest, WithoutAChannelThereIsNoMixer) {
  kom_test::NoChannel no_channel;
  EXPECT_EQ(GetVol(), 1);
  EXPECT_EQ(SetVol(100), 0);
}

}  // namespace
