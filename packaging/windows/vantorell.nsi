; The Windows installer: per machine, under Program Files, with Start-menu entries and an
; uninstaller listed in Add/Remove Programs. scripts/package-windows.sh builds it with
;   makensis -DVERSION=0.1 -DVERSION4=0.1.0.0 -DSTAGE=<deployed folder>
;            -DFILES=<folder of files.nsh and unfiles.nsh> -DSIZE_KB=<size> -DOUTFILE=<installer>
;            [-DICON=<the program's .ico>]
; files.nsh installs the deployed folder file by file and unfiles.nsh removes exactly those, so
; uninstalling never touches anything else a user put in the folder.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define NAME "Vantorell Configuration Tool"
!define PUBLISHER "The Vantorell developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantorell"
!define MENU "$SMPROGRAMS\Vantorell"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vantorell"
; An earlier installation is updated where it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "2026 ${PUBLISHER}"

!include "LogicLib.nsh"
!include "MUI2.nsh"
!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantorell.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Install"
    ; An earlier version's files go first, with its own uninstaller, so that files this version
    ; no longer has are not left behind when it is uninstalled in turn.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}
    !include "${FILES}/files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "${MENU}"
    CreateShortcut "${MENU}\${NAME}.lnk" "$INSTDIR\vantorell.exe"
    !if /FileExists "${STAGE}/Vantorell_manual.pdf"
        CreateShortcut "${MENU}\Vantorell Manual.lnk" "$INSTDIR\Vantorell_manual.pdf"
    !endif
    !if /FileExists "${STAGE}/VANTORELL CONFIGURATION GUIDE.pdf"
        CreateShortcut "${MENU}\Vantorell Configuration Guide.lnk" \
            "$INSTDIR\VANTORELL CONFIGURATION GUIDE.pdf"
    !endif
    CreateShortcut "${MENU}\vantorell-cli Manual.lnk" "$INSTDIR\vantorell-cli.txt"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantorell.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; A file still in use (the program left running) goes at the next restart.
    !include "${FILES}/unfiles.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "${MENU}\${NAME}.lnk"
    Delete "${MENU}\Vantorell Manual.lnk"
    Delete "${MENU}\Vantorell Configuration Guide.lnk"
    Delete "${MENU}\vantorell-cli Manual.lnk"
    RMDir "${MENU}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
