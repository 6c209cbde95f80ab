// row_name.cpp — fitting a name to a panel's name column.
#include "shell/row_name.h"

#include <algorithm>

#include "config/global.h"
#include "shell/names.h"

namespace mirvo {

std::string fitted(std::string_view text, int columns) {
  int used = 0;
  std::string out = screen_text(text, columns, &used);
  // Without the check a negative difference would turn into a huge unsigned count.
  out.append(columns > used ? columns - used : 0, ' ');
  return out;
}

std::string name_column(std::string_view name, int width, std::vector<int>* blanks) {
  int whole = 0;
  screen_text(name, PATH_BUF * 2, &whole);
  // Blanks take one column each, so the name's last columns are its own.
  size_t kept = name.find_last_not_of(' ');
  // A name of blanks alone finds no kept character, so first_blank is 0; "dup  " is 5 columns with
  // 2 blanks, giving 3.
  int first_blank = whole - static_cast<int>(name.size() - (kept == std::string_view::npos ? 0 : kept + 1));
  if (blanks != nullptr) blanks->clear();
  // Under 4 columns "~" and a three-column tail do not fit, so the name is simply cut.
  if (whole <= width || width < 4) {
    if (blanks != nullptr)
      for (int c = first_blank; c < std::min(whole, width); ++c) blanks->push_back(c);
    return fitted(name, width);
  }
  int head_used = 0, tail_used = 0;
  std::string head = screen_text(name, width - 4, &head_used);
  std::string tail = screen_tail(name, 3, &tail_used);
  if (blanks != nullptr) {
    for (int c = first_blank; c < head_used; ++c) blanks->push_back(c);
    // The tail ends at the right edge: with whole 20 and width 12, column 19 is shown at 11.
    for (int c = std::max(first_blank, whole - tail_used); c < whole; ++c) blanks->push_back(c - whole + width);
  }
  // Either part may fall short when a wide character does not fit; the padding keeps "~" at width
  // - 4.
  return head + std::string(width - 4 - head_used, ' ') + "~" + std::string(3 - tail_used, ' ') + tail;
}

}  // namespace mirvo
