// The wire between the socket connection and the application server, message by message.
#include "platform/vcl/SConnect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that the header's length field equals the bytes after the header, then returns those
// bytes as the payload.
TByteSpan Payload(const TVarBytes& frame) {
  EXPECT_EQ(RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize>(frame.data(), RemoteFrameHeaderSize)),
            frame.size() - RemoteFrameHeaderSize);
  return TByteSpan(frame).subspan(RemoteFrameHeaderSize);
}

TEST(RemoteWire, ARequestCarriesItsOperationMemberAndArguments) {
  // The arguments cover a variant array holding a wide string, Null, and a plain string.
  const Variant args[] = {VarArrayOf({u"甲", 2}), Null(), "x"};
  const TVarBytes frame = EncodeRemoteRequest(roPropertyPut, "Cell", args);
  const TRemoteRequest request = DecodeRemoteRequest(Payload(frame));
  EXPECT_EQ(request.Operation, roPropertyPut);
  EXPECT_EQ(request.Name, "Cell");
  ASSERT_EQ(request.Args.size(), 3u);
  EXPECT_EQ(VarToLiteral(request.Args[0]), VarToLiteral(args[0]));
  EXPECT_TRUE(VarIsNull(request.Args[1]));
  // Each argument's bytes are its own encoding, inside the payload.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(TVarBytes(request.ArgBytes[i].begin(), request.ArgBytes[i].end()), VarToBytes(args[i])) << i;
}

// Only what the call changed travels back.
TEST(RemoteWire, AnAnswerCarriesTheChangedArgumentsOnly) {
  const Variant sent[] = {VarArrayOf({1, 2}), "same", 3};
  const TVarBytes request = EncodeRemoteRequest(roMethod, "Swap", sent);
  TRemoteRequest call = DecodeRemoteRequest(Payload(request));
  call.Args[0] = "changed";
  call.Args[2] = short(3);  // the same number of another type is a change
  TVarBytes frame;
  // Passing the request's argument bytes lets the encoder compare each argument with what was
  // sent; "same" at index 1 is left out.
  EncodeRemoteAnswer(frame, Variant(7), call.Args, call.ArgBytes);
  const TRemoteAnswer answer = DecodeRemoteAnswer(Payload(frame));
  EXPECT_FALSE(answer.Failed);
  EXPECT_EQ(VarToLiteral(answer.Result), "7");
  ASSERT_EQ(answer.Changed.size(), 2u);
  EXPECT_EQ(answer.Changed[0].first, 0u);
  EXPECT_EQ(VarToLiteral(answer.Changed[0].second), "'changed'");
  EXPECT_EQ(answer.Changed[1].first, 2u);
  // The changed argument keeps its variant type on the way back.
  EXPECT_EQ(VarType(answer.Changed[1].second), varSmallint);
  // Without the request's bytes every argument counts as changed.
  EXPECT_EQ(DecodeRemoteAnswer(Payload(EncodeRemoteAnswer(Variant(), call.Args))).Changed.size(), 3u);
}

TEST(RemoteWire, AnErrorCarriesItsText) {
  // The error text comes back byte for byte.
  const TRemoteAnswer answer = DecodeRemoteAnswer(Payload(EncodeRemoteError("\xB4\xED\xCE\xF3")));
  EXPECT_TRUE(answer.Failed);
  EXPECT_EQ(VarToStr(answer.Result), "\xB4\xED\xCE\xF3");
  EXPECT_TRUE(answer.Changed.empty());
}

TEST(RemoteWire, WhatCannotTravelLeavesNoFrame) {
  TVarBytes frame = {1, 2, 3};
  const Variant args[] = {Variant(std::make_shared<TAutoObject>())};
  // This overload writes into an existing frame, which already holds bytes.
  EXPECT_THROW(EncodeRemoteRequest(frame, roMethod, "Echo", args), EVarStreamError);
  // After the failure the frame is left empty rather than half-written.
  EXPECT_TRUE(frame.empty());
}

struct TBadAnswer {
  const char* Name;
  Variant Message;
  const char* Says;
  friend std::ostream& operator<<(std::ostream& os, const TBadAnswer& a) { return os << a.Name; }
};

class RemoteWireBadAnswer : public ::testing::TestWithParam<TBadAnswer> {};

TEST_P(RemoteWireBadAnswer, IsRefused) {
  try {
    // Decodes a bare encoded variant with no frame header, so only the shape of the answer is
    // tested.
    DecodeRemoteAnswer(VarToBytes(GetParam().Message));
    FAIL() << "decoded";
  } catch (const ERemoteProtocolError& e) {
    // Each malformed answer raises ERemoteProtocolError, and its message must contain the row's
    // Says text.
    EXPECT_NE(e.Message.find(GetParam().Says), std::string::npos) << e.Message;
  }
}

// An answer must be a three-part list whose status is 0 or 1; status 1 must carry a text, and the
// third part must be a list of [index, value] pairs with non-negative indexes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RemoteWireBadAnswer,
    ::testing::Values(TBadAnswer{"NotAList", Variant(1), "list of three parts"},
                      TBadAnswer{"TwoParts", VarArrayOf({0, 1}), "list of three parts"},
                      TBadAnswer{"UnknownStatus", VarArrayOf({2, 1, VarArrayOf({})}), "status is 0 or 1"},
                      TBadAnswer{"ErrorWithoutText", VarArrayOf({1, 5, Variant()}), "carries a text"},
                      TBadAnswer{"ChangesNotAList", VarArrayOf({0, 1, 3}), "changed arguments"},
                      TBadAnswer{"ChangeNotAPair", VarArrayOf({0, 1, VarArrayOf({VarArrayOf({1})})}), "[index, value]"},
                      TBadAnswer{"NegativeIndex", VarArrayOf({0, 1, VarArrayOf({VarArrayOf({-1, 2})})}), "[index, value]"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
