// The words for a file its receiver stopped, for either program's role:
// a full disk is called so, another write error by its own name, a break
// as a break, each on the side that stopped the file.
#include "files/stop_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "link/state.h"
#include "protocol/words.h"

namespace mirvo {
namespace {

struct StopCase {
  const char* label;
  int role;  // the value of `client`
  TransferStop stop;
  const char* reason;
};

class StopReason : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopReason, NamesWhatStoppedTheFileAndWhere) {
  const StopCase& c = GetParam();
  int before = client;
  client = c.role;
  EXPECT_EQ(transfer_stop_reason(c.stop), c.reason);
  client = before;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopReason,
    ::testing::Values(
        StopCase{"ClientDiskFullOnGet", 1, {true, ENOSPC, M_DISKFULL}, "disk full on the client"},
        StopCase{"ClientWriteErrorOnGet", 1, {true, EIO, M_DISKFULL},
                 "can not be written on the client: Input/output error"},
        StopCase{"ClientBreakOnGet", 1, {true, 0, M_BREAK}, "stopped on the client (a break)"},
        StopCase{"ServerDiskFullOnPut", 1, {false, 0, M_DISKFULL}, "disk full on the server"},
        StopCase{"ServerBreakOnPut", 1, {false, 0, M_BREAK}, "the server stopped it (a break)"},
        StopCase{"ServerOtherWordOnPut", 1, {false, 0, M_ERR}, "the server stopped it"},
        StopCase{"ServerDiskFullAsReceiver", 0, {true, ENOSPC, M_DISKFULL}, "disk full on the server"},
        StopCase{"ClientDiskFullToTheServer", 0, {false, 0, M_DISKFULL}, "disk full on the client"}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace mirvo
