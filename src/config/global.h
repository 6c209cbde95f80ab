// global.h — the program-wide settings of the "[MIRVO]" section, with their
// defaults, the directive table `configs` that binds them to the file, and
// the search for the configuration file. Every subsystem reads its settings
// from here; each program owns its own copy for its whole run.
#pragma once

#include <cstdint>
#include <string>

#include "config/cfgopts.h"

namespace mirvo {

constexpr int PATH_BUF = 260;  // names, paths and templates live in buffers of this size

extern uint32_t print_port;       // Port: base I/O address of the parallel port
extern int PCunidirect;           // TWINBOX: the adapter is plugged in
extern int32_t port_type;         // PortType: 0 unidirectional, 1 bidirectional/EPP, 2 ECP
extern int32_t cable_type;        // CableType: 0 LapLink, otherwise the MIRVO cable
extern int _assembler;            // FastRoutines
extern int _send_subdir;          // ProcessSubDir
extern int _case_sensitive;       // CaseSensitive
extern int _default_overwrite;    // Overwritting
extern int _keep_timestamp;       // KeepTimeStamp
extern int hash_mark;             // HashMark
extern int afterdrop;             // QuitAfterDrop
extern int _checksum;             // CRC
extern int32_t buffer_lenkb;      // BlockSize (kB)
extern int16_t dirbuf_lines;      // DirectoryLines
extern int8_t filebuffers;        // FileBuffers (used as 0..255)
extern int32_t time_out;          // Timeout (seconds)
extern char _sort_jak;            // DirSort
extern char autoexec[PATH_BUF];   // Autoexec
extern int shell;                 // Shell

// The "[MIRVO]" directive table, in the order a rewrite appends missing ones.
extern config_item configs[];
constexpr const char* MIRVO_SECTION = "[MIRVO]";
constexpr const char* CONFIG_NAME = "mirvo.cfg";

// Puts every setting above back to its default (for tests and re-reads).
void reset_settings();

// Searches for mirvo.cfg: $MIRVODIR (when set but without the file: a
// message and a 2-second pause), the program's own folder (`program_path`
// cut after its last '/', else its last backslash; skipped without either),
// the current folder, the user's configuration folder (user_config_path).
// A candidate too long for PATH_BUF counts as not found; a current folder
// too long for it is named as the bare "mirvo.cfg".
// Returns 1 when found, with its path in `path` (PATH_BUF bytes); 0
// otherwise, `path` then holding the user's file, which is where a new
// one is to be created (make_config_folder first), or "" when no home
// folder is known or its path is too long.
int hledej_config(const char* program_path, char* path);

// The user's own configuration file: $XDG_CONFIG_HOME/mirvo/mirvo.cfg, or
// without that variable (or with a relative path in it, which does not
// count) ~/.config/mirvo/mirvo.cfg, the home folder being $HOME when that
// is absolute, else the one the system records for the user. "" when no
// home folder is known.
std::string user_config_path();

// Makes the missing folders on the way to the file `path` (private, 0700).
// Returns 0, or -1 with errno saying why (ENOENT for an empty path).
int make_config_folder(const char* path);

// Why no configuration file can be created when the search named none.
constexpr const char* NO_CONFIG_FOLDER =
    "no home folder is known, or its path is too long (set XDG_CONFIG_HOME or HOME)";

// The path of the running executable as the system records it, so that the
// program's own folder is found however it was started (through PATH, or a
// link elsewhere); `command_word` (argv[0]) where the system keeps no record.
std::string running_program(const char* command_word);

// 1 when `path` names a regular file that can be opened for reading (it
// is closed again) or anything else that is there, such as a FIFO or a
// device, which is not opened (the reader refuses it and says why); else 0.
int file_exists(const char* path);

}  // namespace mirvo
