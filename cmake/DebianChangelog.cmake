# Writes CHANGELOG.md in Debian's changelog format, gzipped with -9n, for the
# package's doc folder. Run with cmake -P and -DCHANGELOG=... -DOUTPUT=...
# -DVERSION=... -DMAINTAINER="Name <address>".
#
# Each "## VERSION — YYYY-MM-DD" section becomes one entry; its bullets
# become "*" items, other paragraphs stay as lines of the entry. The newest
# section must be the version that project() gives, so that every change
# stands under the version that ships it.
cmake_minimum_required(VERSION 3.25)

# "Tue, 22 Dec 2026 12:00:00 +0000" for 2026-12-22.
function(DebianDate year month day result)
  # The weekday by Sakamoto's method: 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekdayName)
  list(GET months ${index} monthName)
  set(${result} "${weekdayName}, ${day} ${monthName} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)
set(text "")
set(trailer "")
set(newest "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9][0-9.]*) (—|-) ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      message(FATAL_ERROR "${CHANGELOG}: \"${line}\" is not \"## VERSION — YYYY-MM-DD\"; "
                          "changes belong under the version that ships them")
    endif()
    set(version ${CMAKE_MATCH_1})
    math(EXPR month "${CMAKE_MATCH_4}")
    math(EXPR day "${CMAKE_MATCH_5}")
    DebianDate(${CMAKE_MATCH_3} ${month} ${day} date)
    if(newest STREQUAL "")
      set(newest ${version})
    else()
      string(APPEND text "${trailer}\n")
    endif()
    string(APPEND text "tagesblick (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n")
  elseif(newest STREQUAL "")
    # The title and the words above the first section.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
    # Entries keep no blank lines inside; items and paragraphs follow on.
  else()
    string(APPEND text "  ${line}\n")
  endif()
endforeach()
if(newest STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG}: no \"## VERSION — YYYY-MM-DD\" section")
endif()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest section is ${newest}, but the version is ${VERSION}")
endif()
string(APPEND text "${trailer}")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(plain "${folder}/changelog")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND gzip -9n -c "${plain}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${plain}: ${status}")
endif()
