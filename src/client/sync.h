// sync.h — sending only what changed: the files a template names are
// compared with the other side's current folder by the sizes and times
// their listings show, and only those missing or older there cross. Only
// listings, PUT, GET and make folder go on the wire, so any peer serves.
#pragma once

namespace mirvo {

// The interpreter's "sync" with `arg`, the text after the command word
// (null when none): "[-n] put|GET [template]" or "-w put [template]". put compares the files the
// template names here (all of the current folder without one; the folders
// below too while ProcessSubDir is on) with the server's current folder;
// GET the server's with this one. A file crosses when it is missing on the
// other side, or newer than the other's at the listing's minute, or of
// another size at the same minute; one newer on the other side is kept and
// named. While KeepTimeStamp is off only sizes count, said once. Missing
// folders are made; nothing is deleted; what replaces an older file does so
// without the overwrite question. A folder whose listing from the server
// may be cut (DirectoryLines) is said to be compared incompletely, and a
// file it may have left out is neither sent nor counted unchanged. With
// "-n" nothing crosses and nothing is made: each file that would cross is
// named. Ends with the summary "N of M files sent, K unchanged" (kept,
// failed, not compared and folders made added when there are any).
// "-w put [template]" makes that put the start of a watch (client/watch.h)
// that goes on sending what changes until Ctrl-C; editor scratch files are
// left out of both. Returns 0, or -1 after a usage error, a file that did
// not cross, a folder not made, or an incomplete comparison.
int sync_files(const char* arg);

}  // namespace mirvo
