# Run at the start of an install: adds to KESTRAVA_CREATED_DIRS_FILE every folder this install
# is about to create, so the uninstall removes those folders and never one that was there before.
# Package builds (CPack's staging folders) are not recorded.
if("$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
  return()
endif()
set(created "")
if(EXISTS "${KESTRAVA_CREATED_DIRS_FILE}")
  file(STRINGS "${KESTRAVA_CREATED_DIRS_FILE}" created)
endif()
foreach(dir ${KESTRAVA_INSTALL_DIRS})
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  # Every missing folder from the destination up to the first one that exists.
  while(NOT EXISTS "$ENV{DESTDIR}${dir}" AND NOT dir STREQUAL "/")
    list(APPEND created "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES created)
list(JOIN created "\n" text)
file(WRITE "${KESTRAVA_CREATED_DIRS_FILE}" "${text}\n")
