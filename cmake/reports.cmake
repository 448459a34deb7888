# The layout of each program's report (its series, labels, units and panels), read from the
# "report" of each program in programs.json, for the two that draw it: the gnuplot script of
# plot_run (a C++ table) and the page (a JavaScript module). Both are made here, when the tree is
# configured; a report that names a look or a value the drawings do not know stops it.
#   CONSOLE_IO_GENERATED     the folder of the made files (its include/ holds plot_run/programs.hpp)
#   CONSOLE_IO_REPORTS_CPP   the C++ table
#   CONSOLE_IO_REPORTS_JS    the page's module
set(CONSOLE_IO_GENERATED ${PROJECT_BINARY_DIR}/generated)
set(CONSOLE_IO_REPORTS_CPP ${CONSOLE_IO_GENERATED}/report_table.cpp)
set(CONSOLE_IO_REPORTS_JS ${CONSOLE_IO_GENERATED}/reports.js)

# A C++ string literal of `text`.
function(console_io_cpp_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  # A semicolon would part a CMake list: the octal escape of the literal stands for it.
  string(REPLACE ";" "\\073" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The member `key` of the JSON object `object`, as a C++ string literal ("" when absent).
function(console_io_report_text out object key)
  string(JSON type ERROR_VARIABLE missing TYPE "${object}" ${key})
  if(missing)
    set(${out} "\"\"" PARENT_SCOPE)
    return()
  endif()
  string(JSON text GET "${object}" ${key})
  console_io_cpp_string(literal "${text}")
  set(${out} "${literal}" PARENT_SCOPE)
endfunction()

set(enumerators)
set(names)
set(tables)
set(reports)
foreach(name IN LISTS CONSOLE_IO_PROGRAMS)
  list(APPEND enumerators "  ${name},\n")
  list(APPEND names "\"${name}\"")
  string(JSON report ERROR_VARIABLE missing GET "${listing}" programs ${name} report)
  if(missing)
    message(FATAL_ERROR "programs.json: ${name} has no report")
  endif()
  string(JSON count LENGTH "${report}" panels)
  math(EXPR last "${count} - 1")
  set(panels)
  foreach(i RANGE ${last})
    string(JSON panel GET "${report}" panels ${i})
    string(JSON look GET "${panel}" look)
    if(NOT look MATCHES "^(line|stems|bars)$")
      message(FATAL_ERROR "programs.json: panel ${i} of ${name} has the unknown look \"${look}\"")
    endif()
    string(JSON value ERROR_VARIABLE plain GET "${panel}" value)
    if(NOT plain AND NOT value MATCHES "^(hypot|abs)$")
      message(FATAL_ERROR "programs.json: panel ${i} of ${name} has the unknown value \"${value}\"")
    endif()
    set(fields)
    foreach(key title value_series value_title x y series look pair value phase_of note)
      console_io_report_text(text "${panel}" ${key})
      list(APPEND fields "${text}")
    endforeach()
    set(categories "{}")
    string(JSON kinds ERROR_VARIABLE none LENGTH "${panel}" categories)
    if(NOT none)
      set(items)
      math(EXPR last_category "${kinds} - 1")
      foreach(j RANGE ${last_category})
        string(JSON category GET "${panel}" categories ${j})
        console_io_cpp_string(literal "${category}")
        list(APPEND items "${literal}")
      endforeach()
      list(JOIN items ", " items)
      string(APPEND tables "constexpr std::string_view ${name}_${i}_categories[] = {${items}};\n")
      set(categories "${name}_${i}_categories")
    endif()
    list(JOIN fields ", " fields)
    list(APPEND panels "    {${fields}, ${categories}}")
  endforeach()
  list(JOIN panels ",\n" panels)
  string(APPEND tables "constexpr panel_layout ${name}_panels[] = {\n${panels}};\n")
  set(heading)
  foreach(key title value_series value_title)
    console_io_report_text(text "${report}" ${key})
    list(APPEND heading "${text}")
  endforeach()
  list(JOIN heading ", " heading)
  list(APPEND reports "    {${heading}, ${name}_panels}")
endforeach()
# The note under the title of a run that did not end normally, the same for every program.
string(JSON report_ends GET "${listing}" report_ends)
set(ends)
foreach(key interrupted run_time_error cut_short)
  console_io_report_text(text "${report_ends}" ${key})
  list(APPEND ends "${text}")
endforeach()
list(JOIN ends ", " ends)
list(LENGTH CONSOLE_IO_PROGRAMS program_count)
list(JOIN enumerators "" enumerators)
list(JOIN names ", " names)
list(JOIN reports ",\n" reports)

file(CONFIGURE OUTPUT ${CONSOLE_IO_GENERATED}/include/plot_run/programs.hpp CONTENT [[
// Made by the build from programs.json, the one list of the suite's programs.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace plot {

enum class program {
@enumerators@};

inline constexpr std::size_t program_count = @program_count@;
inline constexpr std::array<std::string_view, program_count> program_names = {@names@};

}  // namespace plot
]] @ONLY)

file(CONFIGURE OUTPUT ${CONSOLE_IO_REPORTS_CPP} CONTENT [[
// Made by the build from the reports of programs.json.
#include "plot_run/report_layout.hpp"

namespace plot {
namespace {

@tables@
}  // namespace

const std::array<report_layout, program_count> report_layouts = {{
@reports@}};

const end_notes report_end_notes = {@ends@};

}  // namespace plot
]] @ONLY)

string(JSON page_programs GET "${listing}" programs)
file(CONFIGURE OUTPUT ${CONSOLE_IO_REPORTS_JS} CONTENT [[
// Made by the build from programs.json: each program and the layout of its report, and the notes
// of a run that did not end normally.
export const PROGRAMS = @page_programs@;
export const REPORT_ENDS = @report_ends@;
]] @ONLY)
