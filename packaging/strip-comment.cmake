# Run by CPack on its staging folder before it makes the package (and splits
# off the debug symbols): the compiler's version notes in the .comment
# section are of no use in an installed binary.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
