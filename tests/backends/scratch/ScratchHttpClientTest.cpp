// The scratch backend answers every request with status 0 on the next poll.
#include "backends/scratch/ScratchHttpClient.h"

#include <gtest/gtest.h>

TEST(ScratchHttpClient, AnswersOnThePoll) {
  lb::ScratchHttpClient http;
  auto r = http.Get("http://127.0.0.1:1/", lb::HttpBody::Text);
  EXPECT_EQ(http.Pending(), 1u);
  http.Poll();
  EXPECT_EQ(http.Pending(), 0u);
  EXPECT_EQ(r->status(), 0);
}
