# The executable's layout for a quick start. A two-argument run is mostly the
# cost of a process, and much of that is the pages the loader maps as the run
# first touches them: the fewer and the closer together, the cheaper.
#
# ELF only (the MinGW build keeps the linker's default layout). Every
# function and object in a section of its own; the linker drops the ones the
# executable never reaches, and lld, when there is one, puts what a
# two-argument run touches together, in the order of driver/start-order.txt
# (tools/make-start-order). The layout changes no byte of any output.
include(CheckLinkerFlag)

set(foot_start_layout OFF)
if(NOT WIN32 AND NOT APPLE)
  check_linker_flag(CXX "-Wl,--gc-sections" FOOT_HAVE_GC_SECTIONS)
  if(FOOT_HAVE_GC_SECTIONS)
    set(foot_start_layout ON)
    add_compile_options(-ffunction-sections -fdata-sections)
  endif()
endif()

# foot_start_layout(TARGET): lays out TARGET, a static executable, so.
function(foot_start_layout target)
  if(NOT foot_start_layout)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  check_linker_flag(CXX "-fuse-ld=lld" FOOT_HAVE_LLD)
  if(NOT FOOT_HAVE_LLD)
    message(STATUS "lld not found (Debian: lld): the executable keeps ld's order, a slower start")
    return()
  endif()
  set(order ${PROJECT_SOURCE_DIR}/driver/start-order.txt)
  # -z separate-code as GNU ld on Linux has it: no page both code and data.
  target_link_options(${target} PRIVATE -fuse-ld=lld -Wl,-z,separate-code
    -Wl,--symbol-ordering-file=${order} -Wl,--no-warn-symbol-ordering)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
endfunction()
