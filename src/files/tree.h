// tree.h — files and whole directory trees on the wire: the sending side
// turns a template into a file sequence (M_PUT, header, answer, blocks; at
// the end M_ENDPUT), the receiving side turns each header back into a file,
// recreating directories, keeping time stamps and asking before an existing
// file is overwritten (always at the client). Also the deletion of what a
// template names, subtrees included.
//
// Names on the wire are the shown names (lower case while CaseSensitive is
// off); the disk is always reached by the entries' real names. What is
// said below "on the console" goes to the front end's note
// (link/front_end.h), which the console prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/global.h"
#include "files/scan.h"

namespace mirvo {

// The per-file result of a server whose client was replaced while the
// server waited for its answer: the new client's hello has been answered
// and what was being sent or received is abandoned, M_ENDPUT included.
constexpr int NEW_CLIENT = -5;

// The result of a do_send_files whose template named no entry at all.
constexpr int NO_MATCH = -6;

// One report of a tree walk: the caller's `context` as given to walk_tree
// (where the report keeps what it finds), the entry's path as shown (what
// goes on the wire), its real path on disk, and its details (kind
// ENTRY_UNREADABLE when they could not be read). A nonzero result stops the
// walk.
using WalkReport = int (*)(void* context, const char* path, const char* real_path, const EntryDetails& details);

// Walks the tree rooted at the directory `top` (`real_top` on disk) in
// pre-order: the directory itself, then each entry in the directory's own
// order with its path built as parent "/" name, a subdirectory before its
// own entries. Links to directories are followed, except into a directory
// the walk is already inside (a loop). A nonzero report ends the walk and is
// returned. An entry whose path would exceed 259 characters ("Path too
// long: ...") or a directory that cannot be opened ("Can't open ...") is
// named on the console, passed over with what is below it, and the walk
// goes on; it then returns -1. Else 0. Every report gets `context`.
int walk_tree(const char* top, const char* real_top, WalkReport report, void* context);

// Sends every file `template_` names, then M_ENDPUT; the current directory
// is the same afterwards. A name without wildcards that is a directory is
// sent as a tree; wildcard matches that are directories are sent as trees
// only while ProcessSubDir is on. A tree goes on past an entry that failed
// (not sent, not created, a block that failed its CRC) or that the user
// skipped, and stops at the user's Quit or where the transfer itself broke
// off (a break, the receiver's disk full). Returns 0 when every entry gave
// 0, else the first nonzero per-file result; NO_MATCH, after "No file matches 'TEMPLATE'" on
// the console, when the template names no entry (its folder missing
// included; a match that is not sent, such as a folder while ProcessSubDir
// is off, is no such case); a result of 1 (Quit) ends the sending,
// NEW_CLIENT ends it without M_ENDPUT. A template too long to hold is
// refused whole with a message (-1, only M_ENDPUT sent). The client records
// each entry in the outcome (files/outcome.h).
int do_send_files(const char* template_);

// Sends the entry `name` of the current directory (a file, or a folder as
// a tree) as do_send_files would, but under the name `as` on the wire, so
// that it lands there under that name; then M_ENDPUT. NO_MATCH when there
// is no such entry; otherwise as do_send_files.
int do_send_as(const char* name, const char* as);

// Starts a new file sequence for send_1_file, as do_send_files does: no
// transfer has broken off yet, and no name has been sent.
void begin_send_sequence();

// While CaseSensitive is off, two paths equal in lower case would cross as
// one, and the receiver would keep only one of the two files: the first
// path of a spelling goes, every later one is refused ("a file of the same
// name in lower case (NAME) went before", a failure), by the sending side
// and by a receiving client alike. Each do_send_files and each
// receive_files starts the record of names afresh, unless a group opened by
// begin_name_group spans them (a shell selection, whose entries cross one
// by one); end_name_group closes it. names_taken tells how many names the
// group has taken, forget_names_after(mark) gives back those taken after
// that count, so that an entry can be tried again.
void begin_name_group();
void end_name_group();
size_t names_taken();
void forget_names_after(size_t mark);

// Whether a file's transfer in the current sequence, sent or received,
// broke off (a break key on either side, the receiver's disk full):
// nothing more should be tried.
bool sequence_broke_off();

// The sending of one entry a scan or walk reports. The client leaving
// (LEAVE_flag): 1 (Quit), nothing sent. Below the top while ProcessSubDir
// is off, or its top name outside the name pattern `mask` (the template's
// last part, "*" for names chosen by the caller): 0, nothing sent. A directory: the
// client makes it on the server (M_MD; one there already counts as made,
// else "Can't create ... on server" and -4), the server sends nothing for
// it (0). A FIFO, device, socket, dangling link or an entry whose details
// cannot be read: "Can't send NAME: reason" and -1. A file that cannot be
// opened, or of 4 GiB or more: a line naming it and -1, nothing sent. The
// same for a file refused by the rule for names that differ only in case
// (begin_name_group). Otherwise its header goes out and the
// receiver's answer decides: 0 sent, 1 Quit (here or M_SKIPQUIT), 2 Skip
// (here or M_SKIP), -1..-3 the block transfer failed, -4 the receiver could
// not create it, NEW_CLIENT on the server as said there.
int send_1_file(const char* mask, const char* path, const char* real_path, const EntryDetails& details);

// The receiving side of one file, after M_PUT was read: header, the
// overwrite question for an existing file, directories, the file, its data,
// its time stamp (KeepTimeStamp). The data goes into a private temporary
// file that takes the file's name only when complete. The client records
// each file in the outcome. Returns 0 received, 1 skipped or declined, -1
// not created (a refusal's reason printed by the receiving side: something
// else than a regular file there, no temporary file possible in the
// folder), -1..-3 incomplete as receive_file says (nothing of it kept, an
// old file as it was; recorded as failed, as send_1_file does), NEW_CLIENT on the
// server as said there. The client refuses a path that is absolute, has a
// ".." component, or passes through or ends at a link (the server follows
// its own links), or that the rule for names that differ only in case
// refuses (begin_name_group), each with M_ERR (-1), and while it is leaving
// (LEAVE_flag) answers every file with M_SKIPQUIT (1). A path too long to
// hold is refused as any counted string is; the server then returns -1,
// the client ends as receive_string_or_exit does.
int do_receive_file();

// The receiving side of a whole file sequence: do_receive_file for as long
// as the word read is M_PUT. Returns 0 when every file arrived, else the
// first nonzero result. `offered`, when given, gets the number of files the
// sender offered. Begins a new sequence for sequence_broke_off.
int receive_files(int* offered = nullptr);

// Asks whether the existing file `path` may be overwritten: 1 without asking
// while Overwritting is on, else the front end's ask_overwrite (1
// overwrite, 0 skip, -1 quit; link/front_end.h).
int q_overwrite(const char* path);

// Deletes the entries `template_` names, directories with their contents
// while ProcessSubDir is on (a link is removed, never followed). Returns 0
// when all went, -1 when one could not be removed or the front end's user
// stopped it (stop_wanted, asked before each entry; the rest stays), -2 when the template's
// directory cannot be opened or the template is too long to hold. A delete
// that delete_refusal (files/delete_guard.h) refuses removes nothing and
// returns -1, its reason in `refused` when given (else left empty). Asks
// and prints nothing; tells the front end of each entry removed
// (entry_deleted); the client records each entry that stayed, with the
// reason, in the outcome.
int delete_files(const char* template_, std::string* refused = nullptr);

}  // namespace mirvo
