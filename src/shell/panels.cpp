// panels.cpp — placeholder until the panels are built; nothing calls these yet.
#include "shell/panels.h"

#include <cstdlib>

namespace mirvo {

Panel left, right;
int aktivni = 0;
WINDOW* pwinl = nullptr;
WINDOW* pwinr = nullptr;

int half_width() { return COLS / 2; }
int page_rows() { return LINES - 8; }
char* entry_at(Panel& panel, int index) { return panel.entries + index * ENTRY_LEN; }
bool is_directory_entry(Panel& panel, int index) { return entry_at(panel, index)[105] == '<'; }
void inicializace_okna(Panel&, int, int) { std::abort(); }
void nacti_obsah_s_cestou(Panel&) { std::abort(); }
void nacti_obsah(Panel&, char*) { std::abort(); }
void prekresli_radek(Panel&, int) { std::abort(); }
void prekresli_stranku(Panel&) { std::abort(); }
void kurzor(Panel&, int) { std::abort(); }
void vypis_podpis(Panel&) { std::abort(); }
Panel& aktivizuj(int) { std::abort(); }
const char* vyjisti_jmeno(Panel&, int) { std::abort(); }
const char* pure_filename(Panel&) { std::abort(); }
void zmenit_adresar(Panel&) { std::abort(); }
void obnov_soucasne(Panel&) { std::abort(); }
void obnov_opacne(Panel&) { std::abort(); }

}  // namespace mirvo
