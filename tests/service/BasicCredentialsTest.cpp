// The strict reading of "Authorization: Basic" headers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "service/BasicCredentials.h"

namespace dravel {
namespace {

TEST(BasicCredentialsTest, ReadsUserAndPassword) {
  const auto Read = ParseBasicAuthorization("Basic YW5uOnMzY3JldCB3b3Jk");  // ann:s3cret word
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->User, "ann");
  EXPECT_EQ(Read->Password, "s3cret word");
  const auto Colons = ParseBasicAuthorization("basic  YTpiOmM=");  // a:b:c
  ASSERT_TRUE(Colons);
  EXPECT_EQ(Colons->User, "a");
  EXPECT_EQ(Colons->Password, "b:c");
  const auto Empty = ParseBasicAuthorization("BASIC YTo=");  // "a:"
  ASSERT_TRUE(Empty);
  EXPECT_EQ(Empty->Password, "");
}

TEST(BasicCredentialsTest, RefusesEverythingElse) {
  for (const std::string& Header : std::initializer_list<std::string>{
           "", "Basic", "Basic ", "Bearer YW5uOnB3", "BasicYW5uOnB3", "Basic\tYW5uOnB3",
           "Basic YW5uOnB3 ",           // trailing blank
           "Basic YW5uOnB3, Basic eA==",  // two headers joined
           "Basic YW5uOnB", "Basic YW5u*npw", "Basic YW5uOnB3==",
           "Basic YW5uOnB3\n",
           "Basic cHc=",       // "pw": no colon
           "Basic OnB3",       // ":pw": no user
           "Basic YQBiOmM=",   // a NUL in the user
           "Basic YTpiDWM=",   // a CR in the password
           "Basic " + std::string(1100, 'A'),
       }) {
    EXPECT_FALSE(ParseBasicAuthorization(Header)) << Header;
  }
}

}  // namespace
}  // namespace dravel
