#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the two layers apart: nothing under core/ includes Qt or anything under gui/, and
# inside each layer dependencies run downhill only: in the core features -> engine ->
# settings -> platform; in the GUI shell -> features (search, files, config, skins, update)
# -> engine -> controls -> platform, so no window below the shell reaches back into it.
#
#   layers.sh ROOT         checks the tree at ROOT; lists every include that breaks a rule
#   layers.sh --self-test  shows that each rule catches a tree that breaks it
set -uo pipefail

check() {
    local root=$1 bad=0 file line target
    while IFS=: read -r file line target; do
        local rel=${file#"$root"/} folder
        folder=$(cut -d/ -f1-2 <<<"$rel")
        if [[ $folder == core/* ]]; then
            case $target in
                \<Q*|\<qt*) echo "$rel:$line: the core includes Qt ($target)"; bad=1; continue ;;
                \"gui/*) echo "$rel:$line: the core includes the GUI ($target)"; bad=1; continue ;;
            esac
        fi
        [[ $target == \"* ]] || continue
        local dir
        dir=$(sed 's/^"//; s/".*//' <<<"$target" | cut -d/ -f1-2)
        local allowed
        case $folder in
            core/platform) allowed="core/platform" ;;
            core/settings) allowed="core/platform core/settings" ;;
            core/engine) allowed="core/platform core/settings core/engine" ;;
            gui/platform) allowed="gui/platform" ;;
            gui/controls) allowed="gui/platform gui/controls" ;;
            gui/engine) allowed="gui/platform gui/controls gui/engine" ;;
            gui/shell) continue ;;
            gui/*) allowed="gui/platform gui/controls gui/engine gui/search gui/files gui/config gui/skins gui/update" ;;
            *) continue ;;
        esac
        # The GUI stands on the whole core.
        [[ $folder == gui/* && $dir != gui/* ]] && continue
        if [[ " $allowed " != *" $dir "* ]]; then
            echo "$rel:$line: $folder includes $dir, which lies above it"
            bad=1
        fi
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*[>"]' "$root/core" "$root/gui" \
                 --include='*.h' --include='*.hpp' --include='*.cpp' \
             2>/dev/null | sed -E 's/#[[:space:]]*include[[:space:]]*//; s/:[[:space:]]*/:/2')
    return $bad
}

self_test() {
    local tmp failed=0
    tmp=$(mktemp -d) || exit 2
    trap 'rm -rf "$tmp"' RETURN
    # Each case: the file to write, the line it holds, whether the tree must pass.
    local cases=(
        "core/engine/A.cpp|#include \"core/settings/Settings.h\"|pass"
        "core/search/A.cpp|#include \"core/engine/CookieEngine.h\"|pass"
        "core/skins/A.cpp|#include \"res/SkinIds.h\"|pass"
        "core/search/A.cpp|#include <QString>|fail"
        "core/platform/A.h|  #  include <QtCore/QFile>|fail"
        "core/files/A.cpp|#include \"gui/files/ComposerDlg.h\"|fail"
        "core/engine/A.cpp|#include \"core/search/SearchEngine.h\"|fail"
        "core/engine/A.h|#include \"core/shell/MainTimers.h\"|fail"
        "core/settings/A.cpp|#include \"core/engine/CookieEngine.h\"|fail"
        "core/platform/A.cpp|#include \"core/settings/Settings.h\"|fail"
        "gui/shell/A.cpp|#include \"gui/files/ComposerDlg.h\"|pass"
        "gui/config/A.cpp|#include \"gui/skins/SkinSelectDlg.h\"|pass"
        "gui/files/A.cpp|#include \"gui/controls/Help.h\"|pass"
        "gui/controls/A.cpp|#include <QWidget>|pass"
        "gui/engine/A.cpp|#include \"core/engine/CookieEngine.h\"|pass"
        "gui/config/A.cpp|#include \"gui/shell/Help.h\"|fail"
        "gui/search/A.h|#include \"gui/shell/ClipboardDlg.h\"|fail"
        "gui/controls/A.cpp|#include \"gui/files/ComposerDlg.h\"|fail"
        "gui/platform/A.cpp|#include \"gui/controls/ControlFont.h\"|fail"
        "gui/engine/A.cpp|#include \"gui/search/SearchDlg.h\"|fail"
    )
    for c in "${cases[@]}"; do
        IFS='|' read -r file text expect <<<"$c"
        rm -rf "$tmp/tree" && mkdir -p "$tmp/tree/$(dirname "$file")"
        printf '%s\n' "$text" >"$tmp/tree/$file"
        if check "$tmp/tree" >/dev/null; then got=pass; else got=fail; fi
        if [[ $got != "$expect" ]]; then
            echo "self-test: '$text' in $file should $expect, did $got"
            failed=1
        fi
    done
    return $failed
}

if [[ ${1:-} == --self-test ]]; then
    self_test && echo "every rule catches its breach"
else
    check "${1:?usage: layers.sh ROOT | --self-test}" && echo "the layers hold"
fi
