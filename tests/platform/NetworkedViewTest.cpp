// The networked-view facade: offline calls run here at once, the recording
// view keeps what was sent, and delivery checks the argument types.

#include "TestRuntime.h"

#include "platform/net/NetworkedView.h"

namespace {

using platform::NetCall;
using platform::NetTarget;
using platform::NetType;
using platform::NetValue;

class NetworkedViewTest : public testing_support::RuntimeTest {};

TEST_F(NetworkedViewTest, OfflineCallsRunLocallyAndSendNothing) {
    platform::OfflineView view;
    std::vector<int> got;
    view.addRpcHandler("RPC_Set", {NetType::Int}, [&](const NetCall& c) { got.push_back(c.args[0].asInt()); });
    EXPECT_FALSE(view.inRoom());
    EXPECT_TRUE(view.isMine());
    EXPECT_EQ(view.viewId(), 0);
    EXPECT_TRUE(view.rpc("RPC_Set", NetTarget::AllBuffered, {NetValue(int32_t{3})}));
    // Checked with no tick in between: the handler has to run before rpc returns.
    EXPECT_EQ(got, std::vector<int>{3});
    // Succeeds although nothing is waiting in a buffer, so callers need no special path offline.
    EXPECT_TRUE(view.removeBufferedRpcs("RPC_Set"));
}

TEST_F(NetworkedViewTest, DeliveryChecksMethodAndArgumentTypes) {
    platform::RecordingView view;
    int calls = 0;
    int sender = -1;
    view.addRpcHandler("RPC_Set", {NetType::Int}, [&](const NetCall& c) {
        ++calls;
        sender = c.sender;
    });
    struct Case {
        const char* what;
        NetCall call;
        bool accepted;
    };
    // Arguments must match the declared list in number and type; a float is not converted to an
    // int.
    const Case cases[] = {
        {"matching", {7, "RPC_Set", {NetValue(int32_t{1})}}, true},
        {"wrong type", {7, "RPC_Set", {NetValue(1.0f)}}, false},
        {"too many", {7, "RPC_Set", {NetValue(int32_t{1}), NetValue(int32_t{2})}}, false},
        {"none", {7, "RPC_Set", {}}, false},
        {"unknown method", {7, "RPC_Other", {NetValue(int32_t{1})}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(view.deliver(c.call), c.accepted) << c.what;
    // Of the five deliveries just the matching one reached the handler, bringing its sender 7
    // along.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, 7);

    view.rpc("RPC_Set", NetTarget::All, {NetValue(int32_t{5})});
    view.removeBufferedRpcs("RPC_Set");
    // The removal is recorded in removed, so sent still holds the one call.
    ASSERT_EQ(view.sent.size(), 1u);
    EXPECT_EQ(view.sent[0].method, "RPC_Set");
    EXPECT_EQ(view.sent[0].target, NetTarget::All);
    EXPECT_EQ(view.removed, std::vector<std::string>{"RPC_Set"});
    EXPECT_EQ(calls, 1); // recording sends nothing back
}

} // namespace
