; The Windows setup program of Velmora, for makensis (NSIS 3). The build passes every value
; that changes with the release (cmake/release.cmake):
;   VERSION      the version as people read it (1.2)
;   VERSION4     the same as four numbers (1.2.0.0)
;   ARCH         x64 (a 64-bit setup that installs into the 64-bit Program Files) or x86
;   EXE README   the program and the read-me to install
;   ICON         the program's icon, for the setup and the uninstaller
;   PUBLISHER DESCRIPTION   as in the program's version resource
;   OUTFILE      the setup program to write
;
; What it does: asks the language (English or Russian, not in silent mode), installs velmora.exe,
; README.txt and uninstall.exe into Program Files\Velmora, puts a Start menu shortcut for every
; user, and registers the uninstaller in the list of installed programs. The uninstaller removes
; all of that again; the user's settings stay unless "My settings" is ticked, or /REMOVESETTINGS
; is given in silent mode (/S keeps them).
;
; Each setup runs as a process of its own width, so the registry keys it writes and the
; settings it removes are in the same registry view as those of the program it installs.

!if "${ARCH}" == "x64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; The program's own settings key (the plain value of its hidden ProgramKey string in
; src/shell/scramble.cpp), under HKLM and, where HKLM was not writable, under HKCU.
!define SETTINGS_KEY "Software\Velmora"
; The plug-in libraries the program writes into its folder of the user's local application data
; while it runs and deletes at exit (their names are hidden strings there too); they stay
; behind only when it was stopped.
!define INPUT_PLUGIN "in_velmora.dll"
!define OUTPUT_PLUGIN "out_velmora.dll"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"
!if "${ARCH}" == "x64"
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup (${ARCH})"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; --- pages and languages ----------------------------------------------------------------------

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The uninstaller speaks the language the setup was run in.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_UNCOMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString ProgramSection ${LANG_ENGLISH} "Velmora and its Start menu shortcut"
LangString ProgramSection ${LANG_RUSSIAN} "Velmora и её ярлык в меню «Пуск»"
LangString SettingsSection ${LANG_ENGLISH} "My settings (columns, colours, sound, Favourites)"
LangString SettingsSection ${LANG_RUSSIAN} "Мои настройки (столбцы, цвета, звук, Избранное)"

; --- installing -------------------------------------------------------------------------------

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "-Install"
  SetOutPath "$INSTDIR"
  File "/oname=velmora.exe" "${EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora.exe" "" \
      "$INSTDIR\velmora.exe" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallerLanguage" "$LANGUAGE"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes, as the list of installed programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; --- uninstalling -----------------------------------------------------------------------------

Section "un.$(ProgramSection)" UnProgram
  SectionIn RO
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Only what the setup put there: a folder the user chose may hold other files.
  Delete /REBOOTOK "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  SetShellVarContext current
  Delete "$LOCALAPPDATA\${PRODUCT}\${INPUT_PLUGIN}"
  Delete "$LOCALAPPDATA\${PRODUCT}\${OUTPUT_PLUGIN}"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd

Section /o "un.$(SettingsSection)" UnSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSettings}
  ${EndIf}
FunctionEnd
