# Shared build settings and helpers of every folder.

set(PARLOWE_WARNINGS -Wall -Wextra -Wformat=2 -Werror=format-security)

# LLVM's linker, where installed, links the 240 programs several times faster
# than the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PARLOWE_HAVE_LLD)
if(PARLOWE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(PARLOWE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(PARLOWE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# parlowe_add_library(<target> SOURCES ... [LIBS ...])
# One static library per subsystem folder; its folder is the include root.
function(parlowe_add_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${PARLOWE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    # A folder may start with headers alone.
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    parlowe_precompile_library_headers(${target} ${ARG_LIBS})
    # Compiled eight files at a time, a library's files parse the headers they
    # share once a batch: a fifth of the CPU of one compile each. So names kept
    # private to a file must differ across its folder.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# Precompiled headers. A folder's files share the Qt classes below; parsing them
# once a library, not once a file, saves about a quarter of each compile. Whole
# module headers cost more to load than they save, except in the tests, which
# include <QtTest> (all of QtCore) anyway.
set(PARLOWE_PCH_CORE
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QMutex>
    <QObject> <QPointer> <QString> <QStringList> <QThread> <QTimer> <QVariant> <QVector>
    <functional> <memory> <string> <vector>)
set(PARLOWE_PCH_WIDGETS
    <QAbstractItemModel> <QColor> <QFont> <QHBoxLayout> <QHeaderView> <QIcon> <QImage>
    <QLabel> <QModelIndex> <QMouseEvent> <QPainter> <QPixmap> <QPushButton>
    <QSortFilterProxyModel> <QStyledItemDelegate> <QTreeView> <QVBoxLayout> <QWidget>)

# parlowe_reaches(<result> <wanted> <library>...): TRUE in result when any of
# the libraries is <wanted> or links it, through static libraries on the way.
function(parlowe_reaches result wanted)
    set(${result} FALSE PARENT_SCOPE)
    foreach(library IN LISTS ARGN)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(library STREQUAL wanted)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${library})
            continue()
        endif()
        get_target_property(type ${library} TYPE)
        if(NOT type MATCHES "^(STATIC|INTERFACE|OBJECT)_LIBRARY$")
            continue()
        endif()
        get_target_property(linked ${library} INTERFACE_LINK_LIBRARIES)
        if(linked)
            parlowe_reaches(reaches ${wanted} ${linked})
            if(reaches)
                set(${result} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
endfunction()

function(parlowe_precompile_library_headers target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    # A library of one or two files would parse the headers twice.
    if(count LESS 3)
        return()
    endif()
    set(headers ${PARLOWE_PCH_CORE})
    parlowe_reaches(widgets Qt5::Widgets ${ARGN})
    if(widgets)
        list(APPEND headers ${PARLOWE_PCH_WIDGETS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# parlowe_precompile_test_headers(<test>): the test's own files reuse one
# precompiled <QtTest> of the tests that see the same Qt modules (what <QtTest>
# includes depends on them). Sources the test borrows from other folders keep
# their own includes. Run once the folder has linked all its tests' libraries.
function(parlowe_precompile_test_headers test)
    get_target_property(libraries ${test} LINK_LIBRARIES)
    set(key test)
    set(modules Qt5::Test)
    foreach(module IN ITEMS Gui Widgets Network)
        parlowe_reaches(reaches Qt5::${module} ${libraries})
        if(reaches)
            string(TOLOWER ${module} lower)
            string(APPEND key _${lower})
            list(APPEND modules Qt5::${module})
        endif()
    endforeach()
    set(host parlowe_pch_${key})
    if(NOT TARGET ${host})
        set(main ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
        file(WRITE ${main} "int main() { return 0; }\n")
        add_executable(${host} ${main})
        set_target_properties(${host} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON
                              RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
        target_compile_options(${host} PRIVATE ${PARLOWE_WARNINGS})
        target_link_libraries(${host} PRIVATE ${modules})
        target_precompile_headers(${host} PRIVATE <QtTest>)
    endif()
    get_target_property(sources ${test} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE)
        if(NOT path MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
            set_source_files_properties(${source} TARGET_DIRECTORY ${test} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
    # AUTOMOC's file of a test that includes its own .moc is empty: loading the
    # precompiled header would be all its compile costs.
    get_target_property(autogen ${test} AUTOGEN_BUILD_DIR)
    if(NOT autogen)
        set(autogen ${CMAKE_CURRENT_BINARY_DIR}/${test}_autogen)
    endif()
    set_source_files_properties(${autogen}/mocs_compilation.cpp TARGET_DIRECTORY ${test}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_precompile_headers(${test} REUSE_FROM ${host})
endfunction()

# The zones date-sensitive tests run under besides the machine's own: one
# whose offset is no whole hour and one with summer time.
set(PARLOWE_TEST_ZONES "Asia/Kathmandu;Europe/Berlin" CACHE STRING "Time zones of the date-sensitive tests")


# What CTest gives a test's run, in seconds, unless the test asks for more:
# ten times what the slowest of them takes on an idle machine, enough on one
# busy six times over (docs/measurements.md).
set(PARLOWE_TEST_TIMEOUT 600)

# parlowe_add_test(<name> SOURCES ... [LIBS ...] [DATES] [TIMEOUT <seconds>]
#                  [PIECES <piece>: <function>... ...])
# One Qt Test executable per behaviour, run by CTest in a private home. DATES
# runs it once more under each of PARLOWE_TEST_ZONES, as <name>@<city>.
# TIMEOUT: its runs' limit, for a test slower than PARLOWE_TEST_TIMEOUT allows;
# Qt Test's own limit of a test function (5 minutes) is raised to it.
# PIECES: a long test run as several CTest entries, <name>.<piece>, each
# running the test functions (or rows) listed after its "<piece>:" (see
# parlowe_add_test_pieces below).
function(parlowe_add_test name)
    cmake_parse_arguments(ARG "DATES" "TIMEOUT" "SOURCES;LIBS;PIECES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT ${PARLOWE_TEST_TIMEOUT})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PARLOWE_WARNINGS})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    if(TARGET parlowe_resources)
        add_dependencies(${name} parlowe_resources)
    endif()
    # The codec opens every file in its worker: a test built after the
    # worker's code changed runs the worker built from that code.
    parlowe_reaches(codec RavelCodec ${ARG_LIBS})
    if(codec)
        add_dependencies(${name} parlowe-media-worker)
    endif()
    # After the folder's own target_link_libraries calls, which change the Qt modules a test sees.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL parlowe_precompile_test_headers ${name})")
    # Labelled by their folder: ctest -L engine runs the engine's tests.
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(limit QTEST_FUNCTION_TIMEOUT=${ARG_TIMEOUT}000)
    if(ARG_PIECES)
        parlowe_add_test_pieces(${name} "${folder}" "${limit}" ${ARG_TIMEOUT} "${ARG_DATES}" ${ARG_PIECES})
        return()
    endif()
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${folder} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT ${limit})
    if(ARG_DATES)
        foreach(zone IN LISTS PARLOWE_TEST_ZONES)
            string(REGEX REPLACE ".*/" "" city ${zone})
            add_test(NAME ${name}@${city}
                     COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${name}>)
            set_tests_properties(${name}@${city} PROPERTIES ENVIRONMENT "TZ=${zone};${limit}" LABELS ${folder}
                                 TIMEOUT ${ARG_TIMEOUT})
        endforeach()
    endif()
endfunction()

# parlowe_add_test_pieces(<name> <label> <environment> <timeout> <dates> <piece>: <word>... ...)
# The CTest entries of a test run in pieces, for parlowe_add_test's PIECES: one
# entry <name>.<piece> a piece (and <name>.<piece>@<city> for DATES), so that
# ctest runs the pieces of a long test side by side. A word is a test function,
# or function~pattern for the rows of a function whose data tag matches the
# pattern (tests/test-piece.sh). <name>.pieces fails when a test function or
# such a row is in no piece or in two: a new one cannot drop out unseen. The
# entries are the target's PARLOWE_TEST_RUNS, which fixtures are given to.
function(parlowe_add_test_pieces name label environment timeout dates)
    set(runner ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh ${PROJECT_SOURCE_DIR}/tests/test-piece.sh)
    set(piece "")
    set(pieces "")
    set(words "")
    foreach(word IN LISTS ARGN)
        if(word MATCHES "^([A-Za-z0-9_-]+):$")
            set(piece ${CMAKE_MATCH_1})
            list(APPEND pieces ${piece})
        elseif(NOT piece)
            message(FATAL_ERROR "${name}: PIECES begins with ${word}, not with a \"<piece>:\"")
        else()
            list(APPEND words_${piece} ${word})
            list(APPEND words ${word})
        endif()
    endforeach()
    set(runs ${name}.pieces)
    add_test(NAME ${name}.pieces COMMAND ${runner} check $<TARGET_FILE:${name}> ${words})
    set_tests_properties(${name}.pieces PROPERTIES LABELS ${label} TIMEOUT ${PARLOWE_TEST_TIMEOUT})
    foreach(piece IN LISTS pieces)
        set(entry ${name}.${piece})
        add_test(NAME ${entry} COMMAND ${runner} run $<TARGET_FILE:${name}> ${words_${piece}})
        set_tests_properties(${entry} PROPERTIES LABELS ${label} TIMEOUT ${timeout} ENVIRONMENT ${environment})
        list(APPEND runs ${entry})
        if(dates)
            foreach(zone IN LISTS PARLOWE_TEST_ZONES)
                string(REGEX REPLACE ".*/" "" city ${zone})
                add_test(NAME ${entry}@${city} COMMAND ${runner} run $<TARGET_FILE:${name}> ${words_${piece}})
                set_tests_properties(${entry}@${city} PROPERTIES ENVIRONMENT "TZ=${zone};${environment}"
                                     LABELS ${label} TIMEOUT ${timeout})
                list(APPEND runs ${entry}@${city})
            endforeach()
        endif()
    endforeach()
    set_property(TARGET ${name} PROPERTY PARLOWE_TEST_RUNS ${runs})
endfunction()

# parlowe_add_bench(<name> SOURCES ... [LIBS ...]): a benchmark run by hand, never by CTest.
function(parlowe_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PARLOWE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
