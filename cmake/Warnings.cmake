# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target that every target of ours links for its warning flags.
add_library(torvane_warnings INTERFACE)
target_compile_options(torvane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  $<$<BOOL:${TORVANE_WARNINGS_AS_ERRORS}>:-Werror>)
