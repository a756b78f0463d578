; The Windows installer of the command line: tavlik-cli.exe, its manual, the boot
; loader's HEX files and the example programs under Program Files, and the folder on the PATH of the user who
; asks. makensis -DVERSION=... -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe>
; Silent: setup.exe /S (add /PATH to put it on the PATH); uninstall.exe /S.
; With -DWINDOW (the stage's window-install.nsh and window-uninstall.nsh, written by
; WindowFiles.cmake) it installs the window too, with a Start-menu entry for every user.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"

${StrStr}
${UnStrRep}

!define PRODUCT "Tavlik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavlik"
!define USER_KEY "Software\Tavlik"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

Section "Tavlik command line" SecProgram
  SectionIn RO
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\tavlik-cli.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\tavlik-cli-help.txt"
  File "${STAGE}\COPYRIGHT.txt"
  SetOutPath "$INSTDIR\firmware"
  File "${STAGE}\firmware\*.hex"
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}\examples\*.hex"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tavlik developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!ifdef WINDOW
Section "Tavlik window" SecWindow
  SectionIn RO
  SetRegView 64
!include "${STAGE}\window-install.nsh"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tavlik.exe" "" "$INSTDIR\tavlik.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavlik.exe,0"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd
!endif

; The user's own PATH (HKCU\Environment), not the machine's: only for whoever asks.
Section /o "Add tavlik-cli to my PATH" SecPath
  ReadRegStr $0 HKCU "Environment" "Path"
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${If} $1 == ""
    ${If} $0 == ""
      WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
    ${EndIf}
    WriteRegStr HKCU "${USER_KEY}" "AddedToPath" "$INSTDIR"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=1000
  ${EndIf}
SectionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Tavlik needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; /PATH on the command line (for /S above all) chooses the PATH section.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64

  ; Only the entry this installer added; the rest of the user's PATH stays as it is.
  ReadRegStr $2 HKCU "${USER_KEY}" "AddedToPath"
  ${If} $2 != ""
    ReadRegStr $0 HKCU "Environment" "Path"
    ${UnStrRep} $0 ";$0;" ";$2;" ";"
    ; Back without the separators added around it.
    StrCpy $1 $0 1
    ${If} $1 == ";"
      StrCpy $0 $0 "" 1
    ${EndIf}
    StrCpy $1 $0 1 -1
    ${If} $1 == ";"
      StrCpy $0 $0 -1
    ${EndIf}
    ${If} $0 == ""
      DeleteRegValue HKCU "Environment" "Path"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$0"
    ${EndIf}
    DeleteRegKey HKCU "${USER_KEY}"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=1000
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The files last: the folder gone means the uninstall is done.
!ifdef WINDOW
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
!include "${STAGE}\window-uninstall.nsh"
!endif
  Delete "$INSTDIR\tavlik-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\tavlik-cli-help.txt"
  Delete "$INSTDIR\COPYRIGHT.txt"
  Delete "$INSTDIR\firmware\*.hex"
  RMDir "$INSTDIR\firmware"
  Delete "$INSTDIR\examples\*.hex"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
