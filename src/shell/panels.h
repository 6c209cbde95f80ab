// panels.h — MirvoShell's two directory windows: the panel record, loading a
// listing from this computer or from the server, drawing rows, path header
// and footer, activating a panel and changing directory.
#pragma once

#include <curses.h>

#include <string>
#include <vector>

#include "config/global.h"
#include "files/listing_line.h"

namespace mirvo {

constexpr const char* DRIVE_LIST_MARKER = "List of installed logical drives";

struct Panel {
  // (DirectoryLines + 2) listing lines and a zero byte, sized when the
  // panel was made or last resized; the footer text follows the last entry.
  // Empty before the panel is made.
  std::vector<char> entries;
  int count = 0;              // entries, ".." included
  std::vector<int> selected;  // one per line of `entries`; nonzero = entry selected
  char path[PATH_BUF] = {}; // ends in "/", or DRIVE_LIST_MARKER
  int top = 0;              // entry shown in the window's first row
  int cursor = 0;           // entry under the cursor
  int side = 0;             // 0 left half, this computer; 1 right half, the server
  int cursor_shown = 0;     // the cursor bar is drawn
  // This computer's panel: each entry's whole name, ".." first, since a
  // listing line pads names with blanks and cuts them at 99 characters.
  // Empty for the server's panel and the drive list.
  std::vector<std::string> names;
  // This computer's panel: each entry's entry_mark (null for "..", a file,
  // a folder), which its size column shows; empty where `names` is.
  std::vector<const char*> marks;
  int cut = 0;              // a ListingCut: the listing may not show the whole folder
};

extern Panel left;    // this computer
extern Panel right;   // the server
extern int aktivni;   // side of the active panel
extern WINDOW* pwinl; // left panel window
extern WINDOW* pwinr; // right panel window

// True for the server's panel: the right half (side 1) shows the server.
inline bool on_server(const Panel& panel) { return panel.side == 1; }
// The window the panel draws in: pwinl or pwinr by its side; null while the
// terminal is too small for the frame.
inline WINDOW* panel_window(const Panel& panel) { return panel.side == 0 ? pwinl : pwinr; }

// Screen geometry, recomputed from the terminal's size on every call.
int half_width();  // COLS / 2
int page_rows();   // LINES - 8: rows of a panel window

// The entry at `index` of `panel` (one listing line).
char* entry_at(Panel& panel, int index);
// True when the entry at `index` is a directory (is_dir_line).
bool is_directory_entry(Panel& panel, int index);

// Allocates the panel's buffers for the current DirectoryLines, sets its
// fields for `side`, writes its title and loads the side's current directory.
void inicializace_okna(Panel& panel, int side);
// Gives the panel's buffers room for the DirectoryLines now in force,
// keeping what they hold as far as it fits; the caller then reads the
// panel again.
void resize_panel_buffers(Panel& panel);
// Asks the panel's side for its current directory and loads it.
void nacti_obsah_s_cestou(Panel& panel);
// Loads the directory `path` (a "/" may be appended to it) or the drive list,
// moving that side's current directory there; on refusal shows "Can not
// change to that directory." and keeps the panel's path. Reading again the
// folder the panel shows keeps what the user had there: the entries of the
// selection that are still there stay selected, and the cursor stays on its
// entry (when that is gone, on the next one still there, else the last
// before it), in the same window row where the page allows; then
// keep_marks_that_hold runs.
void nacti_obsah(Panel& panel, char* path);
// Set by "Compare panels": drops its marks that no longer hold, after
// either panel was read again.
extern void (*keep_marks_that_hold)();
// Draws window row `row` of the panel.
void prekresli_radek(Panel& panel, int row);
// Draws every row of the panel, then updates the screen's panels.
void prekresli_stranku(Panel& panel);
// Shows (1) or hides (0) the cursor bar and redraws the cursor's row.
void kurzor(Panel& panel, int show);
// Draws the panel's footer: the selection's size and count, or the totals.
void vypis_podpis(Panel& panel);
// Writes `text` on the panel's footer line in `attr`, cut or padded to it.
void show_footer(Panel& panel, const std::string& text, attr_t attr);
// Makes the panel of `side` active and redraws both; returns it.
Panel& aktivizuj(int side);
// The name of entry `index`: its whole name where the panel keeps it, else
// the listing line's name with its padding removed; in one shared buffer
// that the next call overwrites.
const char* vyjisti_jmeno(Panel& panel, int index);
// True when `a` and `b` are the same name under the case rule.
bool same_name(const char* a, const char* b);
// The server's panel only: the shared reason why entry `index` may stand
// for another entry, when another row reads the same name (a listing line
// pads names with blanks and cuts them at 99 characters); else empty.
std::string twin_row_reason(Panel& panel, int index);
// vyjisti_jmeno of the entry under the cursor.
const char* pure_filename(Panel& panel);
// Enters the directory under the cursor, or the parent for "..".
void zmenit_adresar(Panel& panel);
// Reloads the panel from its own path and redraws it; as every reading of
// the folder shown, it keeps the cursor's entry and the selection (see
// nacti_obsah).
void obnov_soucasne(Panel& panel);
// obnov_soucasne of the other panel.
void obnov_opacne(Panel& panel);

// True while the panel has a window to draw in (none while the terminal is
// too small for the frame); the drawing functions above do nothing without.
bool panel_shown(const Panel& panel);
// What may have cut the panel's listing ("DirectoryLines", or the
// server's bound "server max ~510"), or null when it is whole.
const char* cut_limit(const Panel& panel);
// Writes the panel's title on the top border, " Client " or " Server " in
// reverse video while the panel is active.
void vypis_titulek(Panel& panel);
// Writes the path header: the whole path, or its first 3 columns, "..." and
// its end when it does not fit.
void vypis_cestu(Panel& panel);
// True for the ".." entry, which the selection keys leave alone and no
// file command takes.
bool is_parent_entry(Panel& panel, int index);
// Draws all of the panel again (title, header, footer, rows) after its
// window was made anew, keeping the cursor inside the window.
void redraw_panel(Panel& panel);

}  // namespace mirvo
