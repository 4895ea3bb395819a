# Locates a JUCE 8 source tree and adds it to the build.
# Order: -DFERNOVALE_JUCE_DIR=..., then $FERNOVALE_JUCE_DIR, then the cached
# Debian trixie source package that scripts/fetch-juce.sh downloads.

set(FERNOVALE_JUCE_DIR "$ENV{FERNOVALE_JUCE_DIR}" CACHE PATH "JUCE 8 source tree (empty: fetch Debian's)")

if(NOT FERNOVALE_JUCE_DIR)
    execute_process(
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fetched_juce_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(fetch_result)
        message(FATAL_ERROR "Could not fetch JUCE 8 (scripts/fetch-juce.sh failed). "
                            "Point FERNOVALE_JUCE_DIR at a JUCE 8 source tree instead.")
    endif()
    set(FERNOVALE_JUCE_DIR "${fetched_juce_dir}" CACHE PATH "JUCE 8 source tree (empty: fetch Debian's)" FORCE)
endif()

set(juce_top_level "${FERNOVALE_JUCE_DIR}/CMakeLists.txt")
if(NOT EXISTS "${juce_top_level}")
    message(FATAL_ERROR "FERNOVALE_JUCE_DIR='${FERNOVALE_JUCE_DIR}' holds no JUCE source tree.")
endif()

file(STRINGS "${juce_top_level}" juce_project_line REGEX "project\\(JUCE VERSION [0-9.]+")
string(REGEX MATCH "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)" juce_version_text "${juce_project_line}")
if(NOT CMAKE_MATCH_1 EQUAL 8)
    message(FATAL_ERROR "FERNOVALE needs JUCE 8; '${FERNOVALE_JUCE_DIR}' is '${juce_version_text}'.")
endif()
message(STATUS "Using JUCE ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3} from ${FERNOVALE_JUCE_DIR}")

add_subdirectory("${FERNOVALE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# Our fixes to JUCE; the fetched tree gets them from scripts/fetch-juce.sh.
file(GLOB juce_fixes "${CMAKE_CURRENT_LIST_DIR}/../scripts/juce-patches/*.patch")
foreach(juce_fix IN LISTS juce_fixes)
    get_filename_component(juce_fix_name "${juce_fix}" NAME)
    if(NOT EXISTS "${FERNOVALE_JUCE_DIR}/.fernovale-${juce_fix_name}")
        message(WARNING "The JUCE tree lacks the fix ${juce_fix_name}. Apply it with\n"
                        "  patch -d '${FERNOVALE_JUCE_DIR}' -p1 < '${juce_fix}' && touch '${FERNOVALE_JUCE_DIR}/.fernovale-${juce_fix_name}'")
    endif()
endforeach()
