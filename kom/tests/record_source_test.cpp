// The recording source routines: which items of the capture list go on, which go off, on a
// fake mixer; and the answer without a mixer through the library's exports.
#include "kom/record_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/fakes/fake_mixer.h"
#include "platform/fakes/scratch_folder.h"

namespace kom {
namespace {

using platform::CaptureList;
using Switches = std::vector<bool>;

TEST(RecordSource, NamesThatTakeTheSource) {
  const struct {
    const char* name;
    bool cd;
    bool microphone;
  } cases[] = {
      {"Compact Disc", true, false}, {"CD", true, false},          {"CD Player", true, false},
      {"Comp", true, false},         {"Computer", true, false},    {"Com", false, false},
      {"cd", false, false},          {"Front CD", false, false},   {"Microphone", false, true},
      {"Mic", false, true},          {"Mic Boost", false, true},   {"Mi", false, false},
      {"mic", false, false},         {"Front Mic", false, false},  {"Line", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRecordSourceName(RecordSource::CompactDisc, c.name), c.cd) << c.name;
    EXPECT_EQ(IsRecordSourceName(RecordSource::Microphone, c.name), c.microphone) << c.name;
  }
}

TEST(RecordSource, TheSourceGoesOnAndTheOthersOffOnlyInASingleSelectList) {
  const struct {
    const char* what;
    bool singleSelect;
    RecordSource source;
    std::vector<Switches> before;
    std::vector<Switches> after;
  } cases[] = {
      // items: "Mic", "CD", "Line"
      {"single, CD", true, RecordSource::CompactDisc,
       {{1, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 1}, {0, 0}}},
      {"single, microphone", true, RecordSource::Microphone,
       {{0, 0}, {1, 1}, {0, 1}}, {{1, 1}, {0, 0}, {0, 0}}},
      {"multiple, CD", false, RecordSource::CompactDisc,
       {{1, 0}, {0, 0}, {1, 1}}, {{1, 0}, {1, 1}, {1, 1}}},
      {"multiple, microphone", false, RecordSource::Microphone,
       {{0, 0}, {1, 1}, {0, 1}}, {{1, 1}, {1, 1}, {0, 1}}},
      // a wider line: only the first and last channel are switched
      {"single, three channels", true, RecordSource::CompactDisc,
       {{1, 1, 1}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}},
      // one switch for every channel
      {"multiple, uniform", false, RecordSource::CompactDisc,
       {{0}, {0}, {1}}, {{0}, {1}, {1}}},
  };
  for (const auto& c : cases) {
    CaptureList list;
    list.singleSelect = c.singleSelect;
    const char* names[] = {"Mic", "CD", "Line"};
    for (size_t i = 0; i < 3; ++i) list.items.push_back({names[i], c.before[i]});
    ChooseRecordSource(list, c.source);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(list.items[i].on, c.after[i]) << c.what << ", " << names[i];
  }
}

// A single-select list without the source switches everything off: nothing else is taken.
TEST(RecordSource, ASingleSelectListWithoutTheSourceHasEverythingOff) {
  CaptureList list{true, {{"Line", {1, 1}}, {"Aux", {0, 0}}}};
  ChooseRecordSource(list, RecordSource::CompactDisc);
  EXPECT_EQ(list.items[0].on, (Switches{0, 0}));
  EXPECT_EQ(list.items[1].on, (Switches{0, 0}));
}

TEST(RecordSource, TheChosenListIsWrittenToTheMixer) {
  platform::fakes::FakeMixer mixer(CaptureList{true, {{"Mic", {1, 1}}, {"CD", {0, 0}}}});
  EXPECT_EQ(SelectRecordSource(&mixer, RecordSource::CompactDisc), 0);
  ASSERT_EQ(mixer.Written().size(), 1u);
  EXPECT_EQ(mixer.Written()[0].items[0].on, (Switches{0, 0}));
  EXPECT_EQ(mixer.Written()[0].items[1].on, (Switches{1, 1}));
  EXPECT_EQ(SelectRecordSource(&mixer, RecordSource::Microphone), 0);
  ASSERT_EQ(mixer.Written().size(), 2u);
  EXPECT_EQ(mixer.Written()[1].items[0].on, (Switches{1, 1}));
  EXPECT_EQ(mixer.Written()[1].items[1].on, (Switches{0, 0}));
}

TEST(RecordSource, AnswersWithoutAMixerWithoutAListAndWhenRefused) {
  EXPECT_EQ(SelectRecordSource(nullptr, RecordSource::CompactDisc), 1);
  platform::fakes::FakeMixer noList(std::nullopt);
  EXPECT_EQ(SelectRecordSource(&noList, RecordSource::CompactDisc), 0);
  EXPECT_TRUE(noList.Written().empty());
  platform::fakes::FakeMixer refusing(CaptureList{false, {{"CD", {0, 0}}}}, true);
  EXPECT_EQ(SelectRecordSource(&refusing, RecordSource::Microphone), 0);
  EXPECT_EQ(refusing.Written().size(), 1u);
}

// A sound system that names no card: the exports find no mixer and answer 1. Each test runs in
// a process of its own, so the sound system reads this configuration and no other.
TEST(RecordSource, TheExportsAnswerOneWithoutAMixer) {
  platform::fakes::ScratchFolder folder;
  const std::string config = folder.Path() + "/no-card.conf";
  std::ofstream(config) << "# no card, no default device\n";
  ASSERT_EQ(::setenv("ALSA_CONFIG_PATH", config.c_str(), 1), 0);
  EXPECT_EQ(platform::OpenMixer(), nullptr);
  EXPECT_EQ(SelectCdRecordSource(), 1);
  EXPECT_EQ(SelectMicrophoneSource(), 1);
}

}  // namespace
}  // namespace kom
