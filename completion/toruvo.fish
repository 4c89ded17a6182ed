# fish completion for toruvo(1), as the bash completion (completion/toruvo) does it: the
# commands, each command's options and the values they take, the image (a disk image, a
# ZIP or gzip of one, or a folder) and the names of its files as ENTRY takes them, which
# `toruvo ls --bare` reads from the image.

# The files of the image as ENTRY takes them, NAME.EXT, one a line: those of disk --disk
# (the first when none is given), or for extract -e those of every disk, without the disk
# mark ls -b gives them there (2:NAME would be that disk alone).
function __toruvo_entries --argument-names image disk cmd
    # The image, or a member of an archive (ARCHIVE/MEMBER: a file some folder of the path is).
    set -l part $image
    while not test -f "$part"; and string match -q -- '*/*' "$part"
        set part (string replace -r '/[^/]*$' '' -- "$part")
    end
    test -f "$part"; or return
    if test -z "$disk"; and test "$cmd" != extract
        set disk 1
    end
    if test -n "$disk"
        toruvo ls --bare "$image" --disk "$disk" 2>/dev/null
    else
        toruvo ls --bare "$image" 2>/dev/null | string replace -r '^[0-9]+:' ''
    end
end

# Disk images (D88, raw, ZIP, gzip, in any case) and folders that the word begins.
function __toruvo_images --argument-names cur
    for f in (__fish_complete_path "$cur")
        set -l name (string split -m 1 \t -- $f)[1]
        if test -d "$name"; or string match -qri -- '\.(d88|d77|d68|1d|2d|2dd|2hd|dsk|img|zip|gz)$' "$name"
            echo $f
        end
    end
end

# The words that may come next, one a line.
function __toruvo_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l commands ls view export extract check info hash list tokenize mkdisk put rm rename set convert split join help
    set -l n (count $words)
    set -l prev $words[$n]
    set -l cmd ""
    set -l i 2
    while test $i -le $n
        switch $words[$i]
            case --lang
                set i (math $i + 1)
            case '-*'
            case '*'
                set cmd $words[$i]
                break
        end
        set i (math $i + 1)
    end

    if test -z "$cmd"
        if string match -q -- '-*' "$cur"
            printf '%s\n' --help --version -V --lang
        else if test "$prev" = --lang
            printf '%s\n' en ja
        else
            printf '%s\n' $commands
        end
        return
    end

    # The image (the first word after the command) and --disk N, for the names of its files.
    set -l image ""
    set -l disk ""
    set -l args 0
    set -l j (math $i + 1)
    while test $j -le $n
        switch $words[$j]
            case --disk
                set j (math $j + 1)
                set disk $words[$j]
            case --charset --layout --media --write-protect --type --to -d -C --directory -o --output -e --entry --name --as --load --exec --from --wait --lang
                set j (math $j + 1)
            case '-*'
            case '*'
                test -z "$image"; and set image $words[$j]
                set args (math $args + 1)
        end
        set j (math $j + 1)
    end
    set image (string replace -r '^~' $HOME -- "$image")

    # Values of options.
    switch $prev
        case -e --entry
            __toruvo_entries "$image" "$disk" $cmd
            return
        case --charset
            if contains -- $cmd tokenize put
                printf '%s\n' pc88 sjis raw
            else
                printf '%s\n' pc88 sjis
            end
            return
        case --lang
            printf '%s\n' en ja
            return
        case --layout --media
            printf '%s\n' 1D 2D 2DD 2HD
            return
        case --write-protect
            printf '%s\n' on off
            return
        case --read-only
            if test $cmd = set
                printf '%s\n' on off
                return
            end
        case --to
            printf '%s\n' d88 raw
            return
        case --type
            printf '%s\n' B A M
            return
        case -d -C --directory --from
            __fish_complete_directories "$cur"
            return
        case -o --output
            __fish_complete_path "$cur"
            return
        case --disk --name --as --load --exec --wait
            return
    end

    set -l opts
    switch $cmd
        case ls; set opts -l -b --bare --json --jsonl --hash --disk --charset -q --quiet -v --verbose
        case view; set opts --disk --text --binary --keep-header --n88 --micro --plain --utf8 --charset -o --output --force -q --quiet -v --verbose
        case export; set opts --disk -o --output --force -q --quiet -v --verbose
        case extract; set opts -e --entry -d -C --directory --disk --raw --sectors --utf8 --charset --ascii-names --n88 --micro --force --skip-existing -q --quiet -v --verbose
        case check; set opts --json --jsonl -q --quiet -v --verbose
        case info; set opts --json --jsonl -q --quiet -v --verbose
        case hash; set opts --group --json -q --quiet -v --verbose
        case list; set opts --n88 --micro --protected --plain --utf8 --charset -o --output --force -q --quiet -v --verbose
        case tokenize; set opts --micro --charset -o --output --force -q --quiet -v --verbose
        case mkdisk; set opts --layout --name --micro --from --force --wait -n --dry-run -q --quiet -v --verbose
        case put; set opts --disk --as --type --load --exec --raw --tokenize --n88 --micro --charset --protect --read-only --force --wait -n --dry-run -q --quiet -v --verbose
        case rm rename; set opts --disk --force --wait -n --dry-run -q --quiet -v --verbose
        case set; set opts --disk --write-protect --name --media --read-only --force --wait -n --dry-run -q --quiet -v --verbose
        case convert; set opts --to --disk --layout --force -q --quiet -v --verbose
        case split; set opts -d -C --directory --force -q --quiet -v --verbose
        case join; set opts --disk --force -q --quiet -v --verbose
        case help
            printf '%s\n' $commands
            return
    end
    if string match -q -- '-*' "$cur"
        printf '%s\n' $opts --lang --help
        return
    end

    # The first word after the command is the image (the file for list and tokenize); the
    # words after it name files of the image.
    if test $args -ge 1
        if contains -- $cmd view export rm; or begin; contains -- $cmd rename set; and test $args -eq 1; end
            __toruvo_entries "$image" "$disk" $cmd
            return
        end
    end
    test $cmd = rename; and test $args -ge 2; and return  # the new name is the user's
    switch $cmd
        case list tokenize put
            __fish_complete_path "$cur"
        case convert
            # Its output (the second word) is a new name.
            if test $args -eq 1
                __fish_complete_path "$cur"
            else
                __toruvo_images "$cur"
            end
        case join
            # Its output (the first word) is a new name.
            if test $args -eq 0
                __fish_complete_path "$cur"
            else
                __toruvo_images "$cur"
            end
        case '*'
            __toruvo_images "$cur"
    end
end

complete -c toruvo -f -a '(__toruvo_complete)'
