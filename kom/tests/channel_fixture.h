// Shared by the kom tests. Every test process works in its own temporary HOME, XDG folders and
// channel name, set up before main so that no test can compute the real places first.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kom/zrt_kom.h"
#include "platform/fakes/temporary_places.h"

namespace kom_test {

inline const bool kTemporaryPlaces = (platform::fakes::UseTemporaryPlaces(), true);

// Each test starts joined to the channel and leaves it at its end.
class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KomClose();
    ASSERT_EQ(KomInit(), 0);
  }
  void TearDown() override { KomClose(); }
};

// While it lives, the channel cannot be made (its name is too long for the system).
class NoChannel {
 public:
  NoChannel() {
    const char* name = std::getenv("TUNEGARDEN_KOM_NAME");
    saved_ = name ? name : "";
    KomClose();
    ::setenv("TUNEGARDEN_KOM_NAME", std::string(300, 'n').c_str(), 1);
  }
  ~NoChannel() {
    KomClose();
    ::setenv("TUNEGARDEN_KOM_NAME", saved_.c_str(), 1);
  }

 private:
  std::string saved_;
};

}  // namespace kom_test
