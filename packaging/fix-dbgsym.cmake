# Run by CPack after it has made the packages: see fix-dbgsym.sh.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/fix-dbgsym.sh "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
