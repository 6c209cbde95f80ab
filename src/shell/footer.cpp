// footer.cpp — wording the panel footers so that their figures fit whole.
#include "shell/footer.h"

#include <cstdio>
#include <initializer_list>

#include "shell/names.h"

namespace mirvo {

namespace {

// "file" or "files" after `n`.
const char* files(long n) { return n == 1 ? "file" : "files"; }

// The first of `forms` no wider than `width`, else the last cut to it.
std::string first_fitting(std::initializer_list<std::string> forms, int width) {
  // The length in bytes stands for the width in columns, which holds because these wordings are
  // plain ASCII. The first fit wins, so a list must run from the widest wording to the narrowest.
  for (const std::string& form : forms)
    if (static_cast<int>(form.size()) <= width) return form;
  // Taking the last form needs a list that isn't empty.
  return screen_text(*(forms.end() - 1), width);
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  // A longer text is cut by snprintf to 159 characters and its terminator.
  char text[160];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

}  // namespace

std::string totals_footer(const std::string& text, int width) {
  long kb = 0, free_kb = 0;
  int count = 0, end = 0;
  // %n isn't counted in sscanf's result and is stored only when the scan gets that far. So 3 with
  // a nonzero `end` proves that " kB free" matched too, and after it only newlines may follow.
  if (std::sscanf(text.c_str(), "%ld kB in %d files, %ld kB free%n", &kb, &count, &free_kb, &end) == 3 && end > 0 &&
      text.find_first_not_of('\n', end) == std::string::npos) {
    const char* word = files(count);
    // With 12 kB, 3 files and 4567 kB free the first four wordings take 40, 37, 30 and 28 columns,
    // so a width of 29 gets "12 kB, 3 files, 4567 kB free".
    return first_fitting({format("%6ld kB in %4d %s, %7ld kB free", kb, count, word, free_kb),
                          format("%6ld kB in %4d %s, %ld kB free", kb, count, word, free_kb),
                          format("%ld kB in %d %s, %ld kB free", kb, count, word, free_kb),
                          format("%ld kB, %d %s, %ld kB free", kb, count, word, free_kb),
                          format("%ldk %d %s %ldk free", kb, count, word, free_kb),
                          format("%ldk %df %ldk free", kb, count, free_kb), format("%ldk %df %ldk", kb, count, free_kb),
                          // The free space goes before any figure is cut.
                          format("%ldk %d %s", kb, count, word), format("%ldk %df", kb, count)},
                         width);
  }
  end = 0;
  // sscanf returns 1 as soon as the number is read, for "12 kB" as well as "12 drives"; only a
  // nonzero `end` tells that the word matched.
  if (std::sscanf(text.c_str(), "%d drives%n", &count, &end) == 1 && end > 0 &&
      text.find_first_not_of('\n', end) == std::string::npos)
    return first_fitting({format("%2d %s", count, count == 1 ? "drive" : "drives"), format("%d dr", count)}, width);
  std::string line = text;
  // screen_text would show the newline as "?".
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return screen_text(line, width);
}

std::string selected_footer(long kb, int count, int width, const char* limit) {
  // The limit's name is given up first, then the warning is shortened. The last wording drops the
  // warning so that both figures stay whole.
  if (limit != nullptr)
    return first_fitting({format("%6ld kB in %4d selected %s, maybe cut: %s", kb, count, files(count), limit),
                          format("%ld kB in %d selected, maybe cut: %s", kb, count, limit),
                          format("%ldk %d sel., maybe cut: %s", kb, count, limit),
                          format("%ld kB in %d selected, maybe cut", kb, count),
                          format("%ldk %d sel., maybe cut", kb, count), format("%ldk %d sel, cut?", kb, count),
                          format("%ldk %d sel", kb, count)},
                         width);
  return first_fitting({format("%6ld kB in %4d selected %s", kb, count, files(count)),
                        format("%ld kB in %d selected %s", kb, count, files(count)),
                        format("%ld kB in %d selected", kb, count), format("%ld kB, %d sel.", kb, count),
                        format("%ldk %d sel", kb, count)},
                       width);
}

// `limit` must not be null, since it is printed with %s. For 510 files cut by "DirectoryLines" the
// wordings take 36, 20, 15 and 9 columns.
std::string cut_footer(int files_count, const char* limit, int width) {
  const char* word = files(files_count);
  return first_fitting({format("%d %s, maybe cut: %s", files_count, word, limit),
                        format("%d %s, maybe cut", files_count, word), format("%d %s, cut?", files_count, word),
                        format("%df cut?", files_count)},
                       width);
}

}  // namespace mirvo
