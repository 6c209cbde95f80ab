// connect_test.cpp — the settings mirvocfg writes are the ones mirvo needs:
// after the dialogue, a real client connects over the same virtual cable to
// a real server set up for that hardware.
#include <gtest/gtest.h>

#include <string>

#include "../support/bench.h"
#include "../support/programs.h"

namespace mirvo::testing {
namespace {

struct Hardware {
  const char* name;
  uint8_t wiring;  // 0 LapLink, 1 MIRVO cable
  uint8_t kind;
  uint8_t ecr;
  uint8_t twinbox;
  const char* keys;            // mirvocfg's answers
  const char* server_settings;  // the same hardware in the server's file
};

TEST(MirvocfgThenMirvo, ClientConnectsWithTheWrittenSettings) {
  // Each needs other settings than the defaults (Port 378, PortType 1,
  // CableType 1, no adapter), which the client's file holds before.
  const Hardware cases[] = {
      {"ECP ports switched to EPP", 1, 2, 0x15, 0, "y11y", "Port = 278\nPortType = 2\n"},
      {"unidirectional ports with TWINBOX", 1, 0, 0xFF, 1, "y1yy", "Port = 278\nPortType = 0\nTWINBOX = Yes\n"},
      {"LapLink cable", 0, 1, 0xFF, 0, "y10y", "Port = 278\nCableType = 0\n"},
  };
  for (const Hardware& h : cases) {
    SCOPED_TRACE(h.name);
    Bench bench;
    CableEnd end;
    end.kind = h.kind;
    end.ecr = h.ecr;
    end.twinbox = h.twinbox;
    end.base = 0x278;
    write_cable(bench.cable(), h.wiring, end, end);
    write_file(bench.server_cfg() + "/mirvo.cfg", std::string("[MIRVO]\nTimeout = 2\nShell = No\n") + h.server_settings);
    write_file(bench.server_dir() + "/hello.txt", "hello");

    Result cfg = run_program("mirvocfg", bench.client_cfg(), {}, h.keys, {{"MIRVO_CABLE", bench.cable()}});
    ASSERT_EQ(cfg.status, 0) << cfg.out;
    ASSERT_TRUE(contains(cfg.out, "Done.\n")) << cfg.out;

    Process& server = bench.start_server();
    std::string out = bench.run_client("dir\nquit\n");
    EXPECT_TRUE(contains(out, ">>hello.txt ")) << out;
    EXPECT_EQ(wait_for(server, 10), 0) << server.output();
  }
}

}  // namespace
}  // namespace mirvo::testing
