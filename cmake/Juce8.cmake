# Locates a JUCE 8 source tree and adds it to the build.
# Order: -DFERNOVALE_JUCE_DIR=..., then $FERNOVALE_JUCE_DIR, then the cached
# Debian trixie source package that scripts/fetch-juce.sh downloads.

set(FERNOVALE_JUCE_DIR "$ENV{FERNOVALE_JUCE_DIR}" CACHE PATH "JUCE 8 source tree (empty: fetch Debian's)")

# Our fixes to JUCE; the fetched tree gets them from scripts/fetch-juce.sh,
# which runs at every configure so that a changed fix reaches the tree.
file(GLOB juce_fixes "${CMAKE_CURRENT_LIST_DIR}/../scripts/juce-patches/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_fixes})

if(FERNOVALE_JUCE_DIR)
    set(fernovale_juce_tree "${FERNOVALE_JUCE_DIR}")
else()
    execute_process(
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fernovale_juce_tree
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(fetch_result)
        message(FATAL_ERROR "Could not fetch JUCE 8 (scripts/fetch-juce.sh failed). "
                            "Point FERNOVALE_JUCE_DIR at a JUCE 8 source tree instead.")
    endif()
endif()

set(juce_top_level "${fernovale_juce_tree}/CMakeLists.txt")
if(NOT EXISTS "${juce_top_level}")
    message(FATAL_ERROR "FERNOVALE_JUCE_DIR='${fernovale_juce_tree}' holds no JUCE source tree.")
endif()

file(STRINGS "${juce_top_level}" juce_project_line REGEX "project\\(JUCE VERSION [0-9.]+")
string(REGEX MATCH "VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)" juce_version_text "${juce_project_line}")
if(NOT CMAKE_MATCH_1 EQUAL 8)
    message(FATAL_ERROR "FERNOVALE needs JUCE 8; '${fernovale_juce_tree}' is '${juce_version_text}'.")
endif()
message(STATUS "Using JUCE ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3} from ${fernovale_juce_tree}")

add_subdirectory("${fernovale_juce_tree}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

foreach(juce_fix IN LISTS juce_fixes)
    get_filename_component(juce_fix_name "${juce_fix}" NAME)
    file(SHA256 "${juce_fix}" juce_fix_checksum)
    set(juce_fix_stamp "${fernovale_juce_tree}/.fernovale-${juce_fix_name}")
    set(juce_fix_applied "")
    if(EXISTS "${juce_fix_stamp}")
        file(STRINGS "${juce_fix_stamp}" juce_fix_applied LIMIT_COUNT 1)
    endif()
    if(NOT juce_fix_applied STREQUAL juce_fix_checksum)
        message(WARNING "The JUCE tree lacks the current fix ${juce_fix_name}. Apply it to a clean tree with\n"
                        "  patch -d '${fernovale_juce_tree}' -p1 < '${juce_fix}' && sha256sum < '${juce_fix}' | cut -d ' ' -f 1 > '${juce_fix_stamp}'")
    endif()
endforeach()
