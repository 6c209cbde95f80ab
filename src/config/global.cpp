// global.cpp — the "[MIRVO]" settings, their defaults and the table `configs`.
#include "config/global.h"

#include <cstring>

namespace mirvo {

// The variables start zeroed and take their defaults when reset_settings runs during static
// initialisation, before main. The reader and rewriter then reach them through the addresses in
// configs, overwriting each in place. A directive absent from the file leaves its variable as it
// was, so a re-read from defaults needs reset_settings first.
uint32_t print_port;
int PCunidirect;
int32_t port_type;
int32_t cable_type;
int _assembler;
int _send_subdir;
int _case_sensitive;
int _default_overwrite;
int _keep_timestamp;
int hash_mark;
int afterdrop;
int _checksum;
int32_t buffer_lenkb;
int16_t dirbuf_lines;
// Values above 127 wrap: 200 is stored as -56 and written back as -56, which reads as the same
// byte.
int8_t filebuffers;
int32_t time_out;
char _sort_jak;
char autoexec[PATH_BUF];
int shell;

void reset_settings() {
  print_port = 0x378;
  PCunidirect = 0;
  port_type = 1;
  cable_type = 1;
  _assembler = 1;
  _send_subdir = 1;
  _case_sensitive = 1;
  _default_overwrite = 0;
  _keep_timestamp = 1;
  hash_mark = 1;
  afterdrop = 1;
  _checksum = 0;
  buffer_lenkb = 50;
  dirbuf_lines = 200;
  filebuffers = 1;
  time_out = 10;
  _sort_jak = 'N';
  std::memset(autoexec, 0, sizeof autoexec);
  shell = 1;
}

namespace {
// The defaults hold from the first instruction of every program.
const bool defaults_set = (reset_settings(), true);
}  // namespace

// The ranges are what the programs can work with: a port address of the
// 16-bit I/O space; the three port types and two cables there are; a
// block no longer than a peer accepts (16 MiB); a listing whose count
// fits the 16-bit signed word it crosses in; buffers counted in one byte,
// of which the negative values a rewrite writes for 128 to 255 read back
// as those; the sort orders there are.
config_item configs[] = {
    {"Port", CT_HEX_LONG, &print_port, 0, 0x1, 0xffff},
    {"TWINBOX", CT_BOOL, &PCunidirect, 0},
    {"PortType", CT_LONG, &port_type, 0, 0, 2},
    {"CableType", CT_LONG, &cable_type, 0, 0, 1},
    {"FastRoutines", CT_BOOL, &_assembler, 0},
    {"ProcessSubDir", CT_BOOL, &_send_subdir, 0},
    {"CaseSensitive", CT_BOOL, &_case_sensitive, 0},
    {"Overwritting", CT_BOOL, &_default_overwrite, 0},
    {"KeepTimeStamp", CT_BOOL, &_keep_timestamp, 0},
    {"HashMark", CT_BOOL, &hash_mark, 0},
    {"QuitAfterDrop", CT_BOOL, &afterdrop, 0},
    {"CRC", CT_BOOL, &_checksum, 0},
    {"BlockSize", CT_LONG, &buffer_lenkb, 0, 1, 16384},
    {"DirectoryLines", CT_SHORT, &dirbuf_lines, 0, 1, 32767},
    {"FileBuffers", CT_BYTE, &filebuffers, 0, -128, 255},
    {"Timeout", CT_LONG, &time_out, 0, 1, 2147483647},
    {"DirSort", CT_CHAR, &_sort_jak, 0, 1, 0, "NESDUnesd"},
    {"Autoexec", CT_STRING, autoexec, 0},
    {"Shell", CT_BOOL, &shell, 0},
    {nullptr, 0, nullptr, 0},
};

}  // namespace mirvo
