#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The settings store of a user who has run the program before, in the store's own text form
# (core/settings/RegistryKey.h): binary values as the program writes them, little-endian. Sourced by
# the end-to-end scenarios and the benchmarks that start the staged program.

# Bytes of a stored binary value: a 32-bit number, a 32-byte font face name.
hex_le32() { printf '%02x,%02x,%02x,%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
face_hex() {
  local face=$1 out= i
  for ((i = 0; i < 32; i++)); do
    if ((i < ${#face})); then out+=$(printf '%02x' "'${face:i:1}"); else out+=00; fi
    ((i < 31)) && out+=,
  done
  echo "$out"
}

# returning_user_settings INSTALL [NAME:HEX ...]: prints the store. FontStructure is the
# 60-byte LOGFONT of height -13, weight 400, face "Courier New" in a 700 by 17 window; the
# window is centred, in the task bar only, with no timers, no start-up signature, no
# exclusions and no update check. Each NAME:HEX sets one of the one-byte values instead.
returning_user_settings() {
  local install=$1 name v
  shift
  local -a names=(WinPosition TrayPosition AutoClose AutoBreaks CheckCookies CheckDelete
    OverwriteClipboard CopyWithoutDelimiter MinimizeStartup SignaturesRegularly
    SignatureOnStartup WindowsOnTop WordExclusions RandomSkinAtStartup CheckForUpdates)
  local -A value=([WinPosition]=01 [TrayPosition]=01 [CheckCookies]=01 [CheckDelete]=01)
  for v in "$@"; do value[${v%%:*}]=${v#*:}; done
  local font
  font="$(hex_le32 -13),$(hex_le32 0),$(hex_le32 0),$(hex_le32 0),$(hex_le32 400),00,00,00,00,00,00,00,00,$(face_hex 'Courier New')"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nookware\\Quiplark]\r\n'
  printf '"InstallFolder"="%s"\r\n' "$install"
  printf '"WinSizeX"=hex:%s\r\n' "$(hex_le32 700)"
  printf '"FontStructure"=hex:%s\r\n' "$font"
  printf '"WinSizeY"=hex:%s\r\n' "$(hex_le32 17)"
  for name in "${names[@]}"; do printf '"%s"=hex:%s\r\n' "$name" "${value[$name]:-00}"; done
}
