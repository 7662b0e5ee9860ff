# The Windows packages, made with cpack in the Windows build folder: a
# portable folder as tirilo-<version>-win64.zip and a per-user installer,
# tirilo-<version>-win64-setup.exe. Both hold the same tree: bin/ with the
# program, the Qt DLLs and plugins it loads and the MinGW runtime,
# share/tirilo/ with the drum roll and the help, translations/ with the German
# texts of Qt's own boxes, and the licence.

set(qt_prefix ${QT6_INSTALL_PREFIX})
install(FILES ${qt_prefix}/bin/Qt6Core.dll ${qt_prefix}/bin/Qt6Gui.dll
              ${qt_prefix}/bin/Qt6Widgets.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qt_prefix}/plugins/platforms/qwindows.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
install(FILES ${qt_prefix}/plugins/styles/qwindowsvistastyle.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
# Qt's DLLs need the compiler's runtime beside them.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime ${dll} is not where the compiler looks")
  endif()
  install(FILES ${path} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
# The translations are the same files on every system: the host's.
find_file(TIRILO_QTBASE_DE qtbase_de.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(TIRILO_QTBASE_DE)
  install(FILES ${TIRILO_QTBASE_DE} DESTINATION translations)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME tirilo)
set(CPACK_PACKAGE_VENDOR "${TIRILO_MAKER_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tirilo ..., ein kleiner Wecker")
set(CPACK_PACKAGE_FILE_NAME tirilo-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tirilo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tirilo)
# The Start menu folder and entry are named "Tirilo": Windows drops the dots
# at a name's end, and a folder so named could not be found again.
set(CPACK_PACKAGE_EXECUTABLES tirilo Tirilo)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Per user: into the user's own programs folder, without administrator rights.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_PACKAGE_NAME Tirilo)
set(CPACK_NSIS_DISPLAY_NAME "Tirilo ...")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tirilo.exe")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/images/mainicon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/images/mainicon.ico)
set(CPACK_NSIS_URL_INFO_ABOUT "${TIRILO_MAKER_SITE}")
set(CPACK_NSIS_CONTACT "${TIRILO_MAINTAINER}")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The installer's name differs from the zip's by its "-setup".
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageNames.cmake)

# CPack's installer script installs for all users when it can; ours asks for
# no rights and always installs for the current user only. The uninstaller
# removes only what was installed: the settings in %APPDATA%\Tirilo stay.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in template)
# A 64-bit installer, as the program: a 64-bit Windows (or Wine) needs
# nothing else to run it.
string(REPLACE "  SetCompressor " "  Target amd64-unicode\n  SetCompressor " template "${template}")
string(REPLACE "RequestExecutionLevel admin" "RequestExecutionLevel user" template "${template}")
string(REPLACE "SetShellVarContext all" "SetShellVarContext current" template "${template}")
string(REPLACE "StrCpy $INSTDIR \"$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\""
               "StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\""
               template "${template}")
string(REPLACE "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
               "HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" template "${template}")
file(WRITE ${CMAKE_BINARY_DIR}/nsis/NSIS.template.in "${template}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis)
include(CPack)
