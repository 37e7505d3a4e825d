# SPDX-License-Identifier: MIT
# fish completion for quiplark-cli: commands, each command's options, files for the rest.

set -l commands show compile decompress speedup verify info convert search import signature index

function __quiplark_cli_command
    # The first word after the global options, or nothing while there is none yet.
    for word in (commandline -opc)[2..-1]
        switch $word
            case '-*'
            case '*'
                echo $word
                return 0
        end
    end
    return 1
end

function __quiplark_cli_in
    set -l command (__quiplark_cli_command); or return 1
    contains -- $command $argv
end

complete -c quiplark-cli -f
# Global options and the commands.
complete -c quiplark-cli -n "not __quiplark_cli_command" -l yes -d "Answer Yes to every question"
complete -c quiplark-cli -n "not __quiplark_cli_command" -l no -d "Answer No to every question"
complete -c quiplark-cli -n "not __quiplark_cli_command" -s q -l quiet -d "Leave out information messages"
complete -c quiplark-cli -n "not __quiplark_cli_command" -l version -d "Print the version"
complete -c quiplark-cli -s h -l help -d "Describe the command"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a show -d "Print one random cookie"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a compile -d "Compile a Dev file into a cookie file"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a decompress -d "Write a cookie file back out as a Dev file"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a speedup -d "Build the speedup file"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a verify -d "Check the checksum"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a info -d "Print the tag info and counts"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a convert -d "Convert an old format 5 file"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a search -d "Find cookies that hold words"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a import -d "Make cookie files of fortune files"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a signature -d "Write a mail signature"
complete -c quiplark-cli -n "not __quiplark_cli_command" -a index -d "Make the word indexes ahead of searching"

# Files: cookie files, Dev files, fortune files.
complete -c quiplark-cli -n "__quiplark_cli_in show speedup verify info convert index" -k -a "(__fish_complete_suffix .dat)"
complete -c quiplark-cli -n "__quiplark_cli_in compile decompress" -k -a "(__fish_complete_suffix .dat; __fish_complete_suffix .dev)"
complete -c quiplark-cli -n "__quiplark_cli_in search; and contains -- -- (commandline -opc)" -k -a "(__fish_complete_suffix .dat)"
complete -c quiplark-cli -n "__quiplark_cli_in import" -F

# Options of each command.
complete -c quiplark-cli -n "__quiplark_cli_in show search signature" -l install-folder -x -a "(__fish_complete_directories)" -d "Install folder"
complete -c quiplark-cli -n "__quiplark_cli_in show search" -l exclude-file -r -k -a "(__fish_complete_suffix .ini)" -d "Word exclusion list"
complete -c quiplark-cli -n "__quiplark_cli_in show" -l seed -x -d "Start the random generator at N"
complete -c quiplark-cli -n "__quiplark_cli_in compile decompress speedup search import index" -l threads -x -d "Threads for the cookie blocks"
complete -c quiplark-cli -n "__quiplark_cli_in compile import" -l title -x -d "Title of the new file"
complete -c quiplark-cli -n "__quiplark_cli_in compile import" -l description -x -d "Description of the new file"
complete -c quiplark-cli -n "__quiplark_cli_in compile import" -l version -x -d "Version of the new file"
complete -c quiplark-cli -n "__quiplark_cli_in compile import" -l comment -x -d "Comment of the new file"
complete -c quiplark-cli -n "__quiplark_cli_in search" -l any -d "Cookies that hold any of the words"
complete -c quiplark-cli -n "__quiplark_cli_in search" -l full -d "Print whole cookies, as a Dev file"
complete -c quiplark-cli -n "__quiplark_cli_in search" -l no-index -d "Search without the word index"
complete -c quiplark-cli -n "__quiplark_cli_in import" -l skip-unfit -d "Leave out cookies a cookie file cannot hold"
complete -c quiplark-cli -n "__quiplark_cli_in import" -l each -x -a "(__fish_complete_directories)" -d "One cookie file per fortune file, in DIR"
complete -c quiplark-cli -n "__quiplark_cli_in signature" -l format -x -a "plain rtf html fancy" -d "Signature format"
complete -c quiplark-cli -n "__quiplark_cli_in signature" -l out -r -F -d "Signature file, - for standard output"
