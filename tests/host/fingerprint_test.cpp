// --fingerprint's option: headless implied, no capture. The runs themselves are checked
// process by process in fingerprint.sh.
#include <gtest/gtest.h>

#include "host/host.h"

TEST(FingerprintOption, ImpliesHeadlessAndRefusesCapture) {
  PortOptions options;
  std::string error;
  const char* alone[] = {"tavo", "--fingerprint", "--seed", "1"};
  ASSERT_TRUE(ParsePortOptions(4, alone, options, error)) << error;
  EXPECT_TRUE(options.fingerprint);
  EXPECT_TRUE(options.headless);
  PortOptions other;
  const char* withCapture[] = {"tavo", "--fingerprint", "--capture", "x.mp4"};
  EXPECT_FALSE(ParsePortOptions(4, withCapture, other, error));
  EXPECT_NE(error.find("--fingerprint"), std::string::npos) << error;
}
