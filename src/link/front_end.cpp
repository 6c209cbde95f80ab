// front_end.cpp — the table in force.
#include "link/front_end.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace mirvo {

const FrontEnd* front_end = &console_front_end;

const FrontEnd* install_front_end(const FrontEnd* table) {
  const FrontEnd* before = front_end;
  front_end = table != nullptr ? table : &console_front_end;
  return before;
}

OverwriteChosen::OverwriteChosen() : table_(*front_end) {
  // Only this entry of the copy changes; the other calls still reach the functions of the table
  // copied.
  table_.ask_overwrite = [](const char*) { return 1; };
  before_ = install_front_end(&table_);
}

// Nested objects must end in reverse order, as each puts back the pointer it found.
OverwriteChosen::~OverwriteChosen() { install_front_end(before_); }

void tell_user(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  front_end->note(text.c_str());
}

}  // namespace mirvo
