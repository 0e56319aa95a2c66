# The Windows release of the program built here: a setup program (NSIS) and a portable zip,
# both named with the version and the architecture, written into ${CMAKE_BINARY_DIR}/dist.
#   velmora_setup   velmora-<version>-setup-x64.exe (x86 on i686)
#   velmora_zip     velmora-<version>-win64.zip (win32 on i686): Velmora\velmora.exe and README.txt
#   velmora_dist    both
# They ship the program stripped of its symbols, beside a read-me for Windows users.
find_program(VELMORA_MAKENSIS makensis)
find_program(VELMORA_ZIP zip)
if(NOT VELMORA_MAKENSIS OR NOT VELMORA_ZIP)
  message(WARNING "makensis or zip missing (tools/install-deps installs them): no release targets")
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VELMORA_SETUP_ARCH x64)
  set(VELMORA_ZIP_ARCH win64)
else()
  set(VELMORA_SETUP_ARCH x86)
  set(VELMORA_ZIP_ARCH win32)
endif()
set(VELMORA_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
set(VELMORA_SETUP_FILE "${VELMORA_DIST_DIR}/velmora-${PROJECT_VERSION}-setup-${VELMORA_SETUP_ARCH}.exe")
set(VELMORA_ZIP_FILE "${VELMORA_DIST_DIR}/velmora-${PROJECT_VERSION}-${VELMORA_ZIP_ARCH}.zip")
set(_release_dir "${CMAKE_BINARY_DIR}/release")
set(_shipped_exe "${_release_dir}/velmora.exe")
set(_readme "${_release_dir}/README.txt")
set(_nsi "${CMAKE_SOURCE_DIR}/tools/installer.nsi")
set(_icon "${CMAKE_SOURCE_DIR}/src/resources/icons/app.ico")

# Windows users open it in Notepad: CRLF line ends (its UTF-8 mark is in the template).
configure_file("${CMAKE_SOURCE_DIR}/tools/windows-readme.txt.in" "${_readme}" @ONLY
               NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT "${_shipped_exe}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_release_dir}"
  COMMAND ${CMAKE_STRIP} -o "${_shipped_exe}" "$<TARGET_FILE:velmora>"
  DEPENDS velmora
  COMMENT "Stripping velmora.exe for the release"
  VERBATIM)

add_custom_command(OUTPUT "${VELMORA_SETUP_FILE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMORA_DIST_DIR}"
  COMMAND "${VELMORA_MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8
          "-DVERSION=${PROJECT_VERSION}"
          "-DVERSION4=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${VELMORA_VERSION_PATCH}.0"
          "-DARCH=${VELMORA_SETUP_ARCH}" "-DEXE=${_shipped_exe}" "-DREADME=${_readme}"
          "-DICON=${_icon}" "-DPUBLISHER=${VELMORA_PUBLISHER}"
          "-DDESCRIPTION=${VELMORA_DESCRIPTION}" "-DOUTFILE=${VELMORA_SETUP_FILE}" "${_nsi}"
  DEPENDS "${_shipped_exe}" "${_readme}" "${_nsi}" "${_icon}"
  COMMENT "Making the setup program velmora-${PROJECT_VERSION}-setup-${VELMORA_SETUP_ARCH}.exe"
  VERBATIM)

# The zip holds one folder, so that unpacking it scatters nothing; fixed times and no extra
# attributes (-X) keep it the same from one build to the next.
set(_zip_root "${_release_dir}/zip")
add_custom_command(OUTPUT "${VELMORA_ZIP_FILE}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_zip_root}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_zip_root}/Velmora" "${VELMORA_DIST_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy "${_shipped_exe}" "${_readme}" "${_zip_root}/Velmora"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${VELMORA_ZIP_FILE}"
  COMMAND ${CMAKE_COMMAND} -E chdir "${_zip_root}"
          "${VELMORA_ZIP}" -q -X -r -9 "${VELMORA_ZIP_FILE}" Velmora
  DEPENDS "${_shipped_exe}" "${_readme}"
  COMMENT "Making the portable velmora-${PROJECT_VERSION}-${VELMORA_ZIP_ARCH}.zip"
  VERBATIM)

add_custom_target(velmora_setup DEPENDS "${VELMORA_SETUP_FILE}")
add_custom_target(velmora_zip DEPENDS "${VELMORA_ZIP_FILE}")
add_custom_target(velmora_dist DEPENDS velmora_setup velmora_zip)
