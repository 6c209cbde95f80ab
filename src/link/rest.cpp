// rest.cpp — the port back at rest, and the start folder.
#include "link/rest.h"

#include "link/lines.h"
#include "link/backend.h"

namespace mirvo {

char original_path[PATH_BUF];
uint8_t old_ecp_val;

namespace {

// Set once old_ecp_val holds the ECR as found: until then there is nothing
// to restore, and writing a made-up value would change the port's mode.
bool ecr_saved = false;

bool ecp_switch() { return port_type == 2 && !PCunidirect; }

}  // namespace

void switch_ecp_to_epp() {
  if (!ecp_switch()) return;
  old_ecp_val = port_in(ecr_reg());
  ecr_saved = true;
  port_out(ecr_reg(), 0x80);
}

void port_reset() {
  if (!port_backend) return;
  set_input();
  strobe_low();
  if (ecp_switch() && ecr_saved) port_out(ecr_reg(), old_ecp_val);
}

}  // namespace mirvo
