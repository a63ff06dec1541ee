# One static library per source area. Every .cpp in the folder belongs to it;
# files ending in _win32.cpp use Win32 or OpenGL and are built only in the
# Windows tree, files ending in _posix.cpp only natively, so the rest stays
# portable and testable natively.
function(kelvara_area_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
